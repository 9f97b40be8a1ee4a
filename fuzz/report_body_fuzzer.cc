// The message text storage: a reply written into a version-16 bundle (or a version-15 message
// file) and read back as the preview does. The input's first byte picks the version, the next
// two the message number (low byte first); the rest is the message's text file.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/preview.h"
#include "fuzz/fuzz_support.h"
#include "report/report_body.h"
#include "testing/memory_file_system.h"
#include "text/line_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kovisk;
  if (size < 3) return 0;
  host::HostSettings settings;
  settings.home_directory = "C:\\GT\\";
  settings.netmail_directory = "C:\\GT\\NETMAIL\\";
  settings.host_version = (data[0] & 1) ? host::HostVersion::k15 : host::HostVersion::k16;
  const int64_t number = static_cast<int16_t>(data[1] | (data[2] << 8));
  const std::string bundle(fuzz::AsText(data + 3, size - 3));
  const std::string path = report::MessageTextPath(settings, number);
  test_support::MemoryFileSystem fs;
  fs.AddFile(path, bundle);

  constexpr std::string_view kReportLine = "KOVISK REPORT LINE";
  report::ReportBody body(fs, settings);
  bool installed = false;
  fuzz::AllowFailure([&] {
    body.Open(number);
    body.channel().WriteLine(kReportLine);
    body.Finish();
    body.Install();
    installed = true;
  });
  body.CloseAll();
  const std::optional<std::string> after = fs.Contents(path);
  fuzz::Check(after.has_value(), "the message's text file is never lost");
  if (installed) {
    fuzz::Check(after->find(std::string(kReportLine) + "\r\n") != std::string::npos,
                "the reply holds the report");
  } else if (settings.host_version == host::HostVersion::k16) {
    fuzz::Check(*after == bundle, "a bundle that is not answered stays as it was");
  }
  if (installed && settings.host_version == host::HostVersion::k16) {
    // Every other message in the bundle keeps its text, wherever its marker lies. (A last line
    // that ends in a line feed reads back longer once it has its line end; it is left out.)
    test_support::MemoryFileSystem old_fs;
    old_fs.AddFile(path, bundle);
    const int answered = report::BundleSlotOf(number).slot;
    text::LineReader lines = text::OpenTextFile(old_fs, path);
    std::vector<bool> present(10, false);
    std::string line;
    while (!lines.AtEnd()) {
      line = lines.ReadLine();
      if (const int slot = report::MarkerSlot(line); slot >= 0) present[slot] = true;
    }
    for (int slot = 0; slot < 10 && !line.ends_with('\n'); ++slot) {
      if (slot == answered || !present[slot]) continue;
      const int64_t other = number - answered + slot;
      fuzz::Check(app::ReadMessageText(fs, settings, other) ==
                      app::ReadMessageText(old_fs, settings, other),
                  "every other message in the bundle keeps its text");
    }
  }
  fuzz::AllowFailure([&] { app::ReadMessageText(fs, settings, number); });
  return 0;
}
