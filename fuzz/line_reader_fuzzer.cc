// The host's line input over any bytes.

#include <string>

#include "fuzz/fuzz_support.h"
#include "testing/memory_file_system.h"
#include "text/line_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kovisk;
  test_support::MemoryFileSystem fs;
  fs.AddFile("C:\\TEXT", std::string(fuzz::AsText(data, size)));
  text::LineReader reader = text::OpenTextFile(fs, "C:\\TEXT");
  size_t text_bytes = 0;
  size_t lines = 0;
  std::string written;
  while (!reader.AtEnd()) {
    const std::string line = reader.ReadLine();
    text_bytes += line.size();
    written += line + "\r\n";
    ++lines;
    fuzz::Check(lines <= size, "every line takes at least one byte of the file");
  }
  // Copying runs of lines as they stand and the rest a line at a time writes the same bytes,
  // and a line that begins with the stop byte is read by itself.
  const int stop = size > 0 ? data[0] : 24;
  text::LineReader copier = text::OpenTextFile(fs, "C:\\TEXT");
  std::string copied;
  while (!copier.AtEnd()) {
    const std::string_view run = copier.TakeCrLfLines(stop);
    fuzz::Check(run.empty() || static_cast<unsigned char>(run[0]) != stop,
                "a run begins with no line of the stop byte");
    if (!run.empty()) {
      copied += run;
      continue;
    }
    copied += copier.ReadLineView();
    copied += "\r\n";
  }
  fuzz::Check(copied == written, "a copy by runs writes what a copy by lines does");
  fuzz::Check(text_bytes <= size, "lines hold no more than the file");
  bool past_end_fails = false;
  try {
    reader.ReadLine();
  } catch (const platform::Failure& failure) {
    past_end_fails = failure.code() == 62;
  }
  fuzz::Check(past_end_fails, "reading past the end fails with 62");
  reader.Close();
  return 0;
}
