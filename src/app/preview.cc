#include "app/preview.h"

#include <optional>

#include "report/report_body.h"
#include "text/line_reader.h"
#include "text/text.h"

namespace kovisk::app {

namespace {

// A header text field as a reader sees it: up to its first zero byte, trailing blanks removed.
std::string_view FieldText(std::string_view field) {
  return text::TrimRight(field.substr(0, field.find('\0')));
}

}  // namespace

std::vector<std::string> ReadMessageText(platform::FileSystem& fs,
                                         const host::HostSettings& settings,
                                         int64_t message_number) {
  std::vector<std::string> lines;
  const std::string directory = settings.netmail_directory + "GTMSGS\\";
  if (settings.host_version == host::HostVersion::k15) {
    std::unique_ptr<platform::InputFile> file =
        fs.OpenForReading(directory + report::FiveDigitName(message_number) + ".MSG",
                          platform::IfMissing::kReturnNull);
    if (!file) return lines;
    text::LineReader reader(std::move(file));
    while (!reader.AtEnd()) lines.push_back(reader.ReadLine());
    return lines;
  }
  const report::BundleSlot where = report::BundleSlotOf(message_number);
  std::unique_ptr<platform::InputFile> file = fs.OpenForReading(
      directory + report::FiveDigitName(where.bundle) + ".MES", platform::IfMissing::kReturnNull);
  if (!file) return lines;
  text::LineReader reader(std::move(file));
  bool inside = false;
  while (!reader.AtEnd()) {
    std::string line = reader.ReadLine();
    if (const int slot = report::MarkerSlot(line); slot >= 0) {
      if (inside) break;
      inside = slot == where.slot;
      continue;
    }
    if (inside) lines.push_back(std::move(line));
  }
  return lines;
}

void ShowReply(platform::Console& console, const report::MessageHeaderRecord& record,
               int64_t message_number, const std::vector<std::string>& text) {
  console.SetColour(platform::Colour::kBrightWhite);
  std::string rule = "---- Msg # " + text::NumberText(message_number) + " ";
  rule.resize(79, '-');
  console.WriteLine(rule);
  console.WriteLine("To:      " + std::string(FieldText(record.ToName())));
  console.WriteLine("Subject: " + std::string(FieldText(record.Subject())));
  console.EndLine();
  for (const std::string& line : text) console.WriteLine(line);
  console.WriteLine(std::string(79, '-'));
}

}  // namespace kovisk::app
