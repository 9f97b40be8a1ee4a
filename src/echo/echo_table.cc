#include "echo/echo_table.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/errors/failure.h"
#include "text/line_reader.h"
#include "text/text.h"

namespace kovisk::echo {

namespace {

constexpr std::string_view kSectionHeader = "MESSAGE DISTRIBUTION";
constexpr std::string_view kSectionEnd = "END";
// A distribution line is upper-cased only this far, so its description keeps its case.
constexpr size_t kUpperCasedLength = 10;

// Removes the leading blanks and upper-cases the first ten characters.
std::string PrepareDistributionLine(std::string_view raw) {
  std::string line(text::TrimLeft(raw));
  const size_t head = std::min(line.size(), kUpperCasedLength);
  std::string upper = text::ToUpperAscii(std::string_view(line).substr(0, head));
  line.replace(0, head, upper);
  return line;
}

}  // namespace

EchoEntry MakeEchoEntry(std::string_view line) {
  const int64_t arrow = text::Find(line, "->");
  // The comma is looked for from the ">" on, so a comma in front of the "->" is never taken.
  const int64_t comma = text::Find(line, ",", arrow + 1);
  std::string entry(text::Left(line, arrow + 1));
  entry += '.';
  if (comma != 0) entry += text::Mid(line, comma);
  return text::FitRight(entry, static_cast<int>(kEchoEntryLength));
}

std::vector<EchoEntry> LoadEchoTable(platform::FileSystem& fs, platform::Console& console,
                                     const host::HostSettings& settings) {
  platform::OperationScope scope("LoadEchoTable");
  text::LineReader reader =
      text::OpenTextFile(fs, settings.home_directory + settings.routing_file_name);

  // Running off the end of the file, before the header or before the closing line, is the
  // reader's 62: the echoes read so far are of no use.
  for (;;) {
    std::string line = reader.ReadLine();
    std::string_view head = text::Left(text::TrimLeft(line), kSectionHeader.size());
    if (text::ToUpperAscii(head) == kSectionHeader) break;
  }

  std::vector<EchoEntry> echoes;
  for (;;) {
    std::string line = PrepareDistributionLine(reader.ReadLine());
    if (text::Left(line, kSectionEnd.size()) == kSectionEnd) break;
    echoes.push_back(MakeEchoEntry(line));
  }
  reader.Close();

  console.Write("  ECHOES  = " + text::NumberText(static_cast<int64_t>(echoes.size())));
  return echoes;
}

void SortEchoTable(std::vector<EchoEntry>& echoes, platform::Console& console,
                   platform::Clock& clock) {
  platform::OperationScope scope("SortEchoTable");
  const size_t count = echoes.size();
  const double t0 = clock.ElapsedSeconds();

  // Fewer than two entries are in order already; the gap would start at 0 and never reach the
  // stopping pass at gap 1.
  if (count >= 2) {
    size_t gap = count / 2;
    for (;;) {
      bool exchanged = false;
      for (size_t i = 0; i + gap < count; ++i) {
        // std::string compares through char_traits<char>, which orders bytes as unsigned
        // values: digits, then capitals, then small letters, then the CP437 letters.
        if (echoes[i].compare(echoes[i + gap]) > 0) {
          std::swap(echoes[i], echoes[i + gap]);
          exchanged = true;
        }
      }
      if (gap == 1 && !exchanged) break;
      // A pass that moved something is repeated at the same gap.
      if (!exchanged) gap /= 2;
    }
  }

  console.Write(" --SORTED-- (");
  const double t1 = clock.ElapsedSeconds();
  // The elapsed clock never goes back, so this is 0 or more; the guard keeps it so.
  const double seconds = std::max(0.0, std::floor(t1 - t0));
  console.Write(text::NumberText(static_cast<int64_t>(seconds)) + " secs.)");
  console.EndLine();
}

}  // namespace kovisk::echo
