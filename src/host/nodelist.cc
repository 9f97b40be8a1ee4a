#include "host/nodelist.h"

#include <optional>

#include "platform/failure.h"
#include "text/text.h"

namespace kovisk::host {

namespace {

constexpr size_t kChunk = 1 << 16;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The node's line: from the first occurrence of `key` that starts the file or follows a byte
// that is not a digit, up to the next carriage return or the end of the file.
std::optional<std::string> FindLine(platform::InputFile& file, std::string_view key) {
  std::string window;
  std::string chunk(kChunk, '\0');
  bool at_file_start = true;
  char before_window = 0;
  bool ended = false;
  size_t found = std::string::npos;
  while (found == std::string::npos) {
    if (ended) return std::nullopt;
    size_t got = file.Read(chunk.data(), chunk.size());
    if (got == 0) ended = true;
    window.append(chunk.data(), got);
    for (size_t p = window.find(key); p != std::string::npos; p = window.find(key, p + 1)) {
      bool starts_file = p == 0 && at_file_start;
      char before = p > 0 ? window[p - 1] : before_window;
      if (starts_file || !IsDigit(before)) {
        found = p;
        break;
      }
    }
    if (found != std::string::npos) break;
    // Keep the tail that may hold the start of a key split by the next read.
    size_t keep = std::min(window.size(), key.size() - 1);
    if (window.size() > keep) {
      before_window = window[window.size() - keep - 1];
      at_file_start = false;
      window.erase(0, window.size() - keep);
    }
  }
  std::string line = window.substr(found);
  size_t searched = 0;
  for (;;) {
    size_t cr = line.find('\r', searched);
    if (cr != std::string::npos) {
      line.resize(cr);
      return line;
    }
    searched = line.size();
    if (ended) return line;
    size_t got = file.Read(chunk.data(), chunk.size());
    if (got == 0) ended = true;
    line.append(chunk.data(), got);
  }
}

std::string Plain(std::string_view digits) {
  size_t first = digits.find_first_not_of('0');
  return first == std::string_view::npos ? std::string("0") : std::string(digits.substr(first));
}

// The address in its other form, for an address of two runs of digits joined by "/": the
// plain form of a zero-filled address, the zero-filled form of any other. Nothing when the
// address has another shape or both forms are the same text.
std::optional<std::string> OtherForm(std::string_view address) {
  size_t slash = address.find('/');
  if (slash == std::string_view::npos || slash == 0 || slash + 1 == address.size()) {
    return std::nullopt;
  }
  std::string_view net = address.substr(0, slash);
  std::string_view node = address.substr(slash + 1);
  for (std::string_view part : {net, node}) {
    for (char c : part) {
      if (!IsDigit(c)) return std::nullopt;
    }
  }
  std::string plain = Plain(net) + "/" + Plain(node);
  std::string filled = text::ZeroFill(Plain(net), 3) + "/" + text::ZeroFill(Plain(node), 3);
  std::string other = address == filled ? plain : filled;
  if (other == address) return std::nullopt;
  return other;
}

std::optional<std::string> FindNodeLine(platform::FileSystem& fs, const std::string& path,
                                        std::string_view address) {
  std::unique_ptr<platform::InputFile> file =
      fs.OpenForReading(path, platform::IfMissing::kReturnNull);
  if (!file) return std::nullopt;
  return FindLine(*file, std::string(address) + " ");
}

}  // namespace

NodelistEntry LookupNodelist(platform::FileSystem& fs, std::string_view home_directory,
                             std::string_view address) {
  platform::OperationScope scope("LookupNodelist");
  std::string path = std::string(home_directory) + "NODELIST.BBS";
  std::optional<std::string> line = FindNodeLine(fs, path, address);
  if (!line) {
    if (std::optional<std::string> other = OtherForm(address)) {
      line = FindNodeLine(fs, path, *other);
    }
  }
  if (!line) return NodelistEntry{"", "Sysop"};

  NodelistEntry entry;
  entry.bbs_name = std::string(text::TrimRight(text::Mid(*line, 40, 21)));
  std::string_view sysop = text::Mid(*line, 62);
  // A Sysop field that ends in ")" carries a 9-character suffix; a shorter field is a name.
  if (!sysop.empty() && sysop.back() == ')' && sysop.size() >= 9) {
    sysop.remove_suffix(9);
  }
  entry.sysop_name = std::string(text::TrimRight(sysop));
  return entry;
}

}  // namespace kovisk::host
