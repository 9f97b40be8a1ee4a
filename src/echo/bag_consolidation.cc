#include "echo/bag_consolidation.h"

#include <string>

#include "platform/failure.h"
#include "text/line_reader.h"
#include "text/text.h"

namespace kovisk::echo {

namespace {

// Case-exact: a "Bag Consolidation" header is not this section's.
constexpr std::string_view kSectionHeader = "BAG CONSOLIDATION";

bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// True when `line` (leading blanks removed) names the address and not a longer one that
// merely begins with it: "370/0051" is not a line for "370/005".
bool IsNodeLine(std::string_view line, std::string_view address) {
  if (line.substr(0, address.size()) != address) return false;
  return line.size() == address.size() || !IsAsciiDigit(line[address.size()]);
}

}  // namespace

BagConsolidation CheckBagConsolidation(platform::FileSystem& fs, const host::HostSettings& settings,
                                       std::string_view requester_address) {
  return BagConsolidationSection(fs, settings).Check(requester_address);
}

BagConsolidationSection::BagConsolidationSection(platform::FileSystem& fs,
                                                 const host::HostSettings& settings)
    : fs_(fs), path_(settings.home_directory + settings.routing_file_name) {}

BagConsolidation BagConsolidationSection::Check(std::string_view requester_address) {
  platform::OperationScope scope("CheckBagConsolidation");
  if (!lines_) {
    text::LineReader reader = text::OpenTextFile(fs_, path_);
    // The end is tested before every read: a file without the header or without the node
    // line is an answer, not a failure.
    bool header_found = false;
    while (!header_found && !reader.AtEnd()) {
      std::string line = reader.ReadLine();
      header_found = text::Left(text::TrimLeft(line), kSectionHeader.size()) == kSectionHeader;
    }
    // The section has no closing line: the node line may stand anywhere below the header, in
    // a later section too.
    std::vector<std::string> lines;
    while (header_found && !reader.AtEnd()) lines.push_back(reader.ReadLine());
    reader.Close();
    lines_ = std::move(lines);
  }

  BagConsolidation result;  // not consolidated, no F, until a node line says otherwise
  for (const std::string& line : *lines_) {
    if (IsNodeLine(text::TrimLeft(line), requester_address)) {
      result.not_consolidated = false;
      result.f_flag = text::ToUpperAscii(line).find('F') != std::string::npos;
      break;
    }
  }
  return result;
}

}  // namespace kovisk::echo
