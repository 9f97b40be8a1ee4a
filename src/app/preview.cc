/*
 * Reads one message's text back from the message base as lines, and shows a reply's header fields
 * and lines on the console. The reading side picks whole-file or slot reading by host version; the
 * showing side opens no file and works only on what it is handed.
 */
#include "app/preview.h"

#include <optional>

#include "report/message_text.h"
#include "text/line_reader.h"
#include "text/text.h"

namespace kovisk::app {

namespace {

// A header text field as a reader sees it: up to its first zero byte, trailing blanks removed.
std::string_view FieldText(std::string_view field) {
  // Without a zero byte, find gives npos and the whole field is taken.
  return text::TrimRight(field.substr(0, field.find('\0')));
}

}  // namespace

std::vector<std::string> ReadMessageText(platform::FileSystem& fs,
                                         const host::HostSettings& settings,
                                         int64_t message_number) {
  std::vector<std::string> lines;
  std::unique_ptr<platform::InputFile> file = fs.OpenForReading(
      report::MessageTextPath(settings, message_number), platform::IfMissing::kReturnNull);
  if (!file) return lines;
  text::LineReader reader(std::move(file));
  // A version-15 file is the text; in a bundle the text is its slot's.
  if (settings.host_version == host::HostVersion::k15) {
    while (!reader.AtEnd()) lines.push_back(reader.ReadLine());
    return lines;
  }
  // The walk keeps its place between lines, so it must see each line from the bundle's first.
  report::SlotWalk walk(report::BundleSlotOf(message_number).slot);
  while (!reader.AtEnd()) {
    std::string line = reader.ReadLine();
    const report::SlotPlace place = walk.Next(line);
    if (place == report::SlotPlace::kAfter) break;
    // Moved only after the walk has looked at it; lines before the slot are dropped.
    if (place == report::SlotPlace::kText) lines.push_back(std::move(line));
  }
  return lines;
}

void ShowReply(platform::Console& console, const report::MessageHeaderRecord& record,
               int64_t message_number, const std::vector<std::string>& text) {
  console.SetColour(platform::Colour::kBrightWhite);
  std::string rule = "---- Msg # " + text::NumberText(message_number) + " ";
  // Pads with dashes to 79 columns: "---- Msg # 12 " has 14 characters and gets 65.
  rule.resize(79, '-');
  console.WriteLine(rule);
  console.WriteLine("To:      " + std::string(FieldText(record.ToName())));
  console.WriteLine("Subject: " + std::string(FieldText(record.Subject())));
  console.EndLine();
  for (const std::string& line : text) console.WriteLine(line);
  console.WriteLine(std::string(79, '-'));
}

}  // namespace kovisk::app
