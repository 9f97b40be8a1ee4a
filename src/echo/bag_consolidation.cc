#include "echo/bag_consolidation.h"

#include <algorithm>
#include <string>

#include "platform/errors/failure.h"
#include "platform/system/ascii.h"
#include "text/line_reader.h"
#include "text/text.h"

namespace kovisk::echo {

namespace {

// Case-exact: a "Bag Consolidation" header is not this section's.
constexpr std::string_view kSectionHeader = "BAG CONSOLIDATION";

// True when `line` (leading blanks removed) names the address and not a longer one that
// merely begins with it: "370/0051" is not a line for "370/005".
bool IsNodeLine(std::string_view line, std::string_view address) {
  if (line.substr(0, address.size()) != address) return false;
  return line.size() == address.size() || !platform::IsAsciiDigit(line[address.size()]);
}

}  // namespace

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
    sorted_.clear();
    sorted_.reserve(lines_->size());
    for (size_t i = 0; i < lines_->size(); ++i) {
      sorted_.push_back(Entry{text::TrimLeft((*lines_)[i]), static_cast<uint32_t>(i)});
    }
    std::sort(sorted_.begin(), sorted_.end(), [](const Entry& a, const Entry& b) {
      return a.trimmed != b.trimmed ? a.trimmed < b.trimmed : a.index < b.index;
    });
  }

  // The first line in file order that names the requester: among the lines that begin with
  // the address, which stand side by side in sorted_, the one that stands first.
  const std::string* node_line = nullptr;
  uint32_t first = 0;
  auto entry = std::lower_bound(
      sorted_.begin(), sorted_.end(), requester_address,
      [](const Entry& e, std::string_view address) { return e.trimmed < address; });
  for (; entry != sorted_.end() && entry->trimmed.starts_with(requester_address); ++entry) {
    if ((node_line == nullptr || entry->index < first) &&
        IsNodeLine(entry->trimmed, requester_address)) {
      node_line = &(*lines_)[entry->index];
      first = entry->index;
    }
  }

  BagConsolidation result;  // not consolidated, no F, until a node line says otherwise
  if (node_line != nullptr) {
    result.consolidated = true;
    result.f_flag = node_line->find_first_of("Ff") != std::string::npos;
  }
  return result;
}

}  // namespace kovisk::echo
