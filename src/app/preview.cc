/*
 * Reads the text of one message back from the message base and prints a reply on the console. In a
 * dry run AnswerRequests joins the two: once a request is answered, it passes the lines from
 * ReadMessageText to ShowReply, reading through the same file system that holds the run's changes
 * in memory.
 */
#include "app/preview.h"

#include <optional>

#include "report/body_storage.h"
#include "text/line_reader.h"
#include "text/text.h"

namespace kovisk::app {

namespace {

// A header text field as a reader sees it: up to its first zero byte, trailing blanks removed.
std::string_view FieldText(std::string_view field) {
  // Without a zero byte find gives npos, and substr then takes the whole field.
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
  const bool whole_file = settings.host_version == host::HostVersion::k15;
  const int wanted_slot = report::BundleSlotOf(message_number).slot;
  bool inside = whole_file;
  while (!reader.AtEnd()) {
    std::string line = reader.ReadLine();
    // Version 15 skips the marker test, so a line that looks like a marker stays text.
    if (const int slot = whole_file ? -1 : report::MarkerSlot(line); slot >= 0) {
      // For slot 1, the lines after marker 0 are skipped, those after marker 1 are kept, and
      // marker 2 ends the reading here.
      if (inside) break;
      inside = slot == wanted_slot;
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
