// The host's line input over any bytes.

#include <string>

#include "fuzz/fuzz_support.h"
#include "testing/memory_file_system.h"
#include "text/line_reader.h"

// Reads to the end while counting lines and text bytes against the input's size, then reads once
// more to see the failure code.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kovisk;
  test_support::MemoryFileSystem fs;
  fs.AddFile("C:\\TEXT", std::string(fuzz::AsText(data, size)));
  text::LineReader reader = text::OpenTextFile(fs, "C:\\TEXT");
  size_t text_bytes = 0;
  size_t lines = 0;
  while (!reader.AtEnd()) {
    text_bytes += reader.ReadLine().size();
    ++lines;
    // Checked inside the loop so that a reader that never reaches its end stops after size + 1
    // lines.
    fuzz::Check(lines <= size, "every line takes at least one byte of the file");
  }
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
