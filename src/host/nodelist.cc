#include "host/nodelist.h"

#include <algorithm>
#include <optional>

#include "platform/failure.h"
#include "text/text.h"

namespace kovisk::host {

namespace {

constexpr size_t kChunk = 1 << 16;
// What one read of a node line takes; most lines fit.
constexpr size_t kLineRead = 512;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The node's line: from the first occurrence of `key` that starts the file or follows a byte
// that is not a digit, up to the next carriage return or the end of the file.
std::optional<std::string> SearchStream(platform::InputFile& file, std::string_view key) {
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
  return SearchStream(*file, std::string(address) + " ");
}

// Whether the address is two runs of digits joined by "/", the only keys the index holds.
bool IsKeyShape(std::string_view address) {
  size_t slash = address.find('/');
  if (slash == std::string_view::npos || slash == 0 || slash + 1 == address.size()) return false;
  for (size_t i = 0; i < address.size(); ++i) {
    if (i != slash && !IsDigit(address[i])) return false;
  }
  return true;
}

// FNV-1a over the key's bytes, built one byte at a time as the file goes by.
constexpr uint64_t kHashSeed = 14695981039346656037ull;
uint64_t HashByte(uint64_t hash, char c) {
  return (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
}

NodelistEntry EntryOf(const std::optional<std::string>& line) {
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
  return EntryOf(line);
}

Nodelist::Nodelist(platform::FileSystem& fs, std::string_view home_directory)
    : fs_(fs), path_(std::string(home_directory) + "NODELIST.BBS") {}

Nodelist::~Nodelist() = default;

NodelistEntry Nodelist::Lookup(std::string_view address) {
  platform::OperationScope scope("LookupNodelist");
  if (auto known = found_.find(address); known != found_.end()) return known->second;
  if (!indexed_) BuildIndex();
  std::optional<std::string> line = FindLine(address);
  if (!line) {
    if (std::optional<std::string> other = OtherForm(address)) line = FindLine(*other);
  }
  NodelistEntry entry = EntryOf(line);
  found_.emplace(std::string(address), entry);
  return entry;
}

void Nodelist::BuildIndex() {
  std::unique_ptr<platform::RecordFile> file = fs_.OpenRecordFile(
      path_, platform::RecordAccess::kRead, platform::IfRecordFileMissing::kReturnNull);
  std::vector<Occurrence> index;
  if (file) {
    // One pass that notes every key "digits/digits " whose first digit starts the file or
    // follows a byte that is not a digit: exactly the places the stream search accepts.
    // `run_hash` covers the digit run in hand; `key_hash` the run before, its "/" and the run
    // in hand, while the "/" joins them directly.
    std::string chunk(kChunk, '\0');
    uint64_t offset = 0;
    bool in_run = false;
    uint64_t run_start = 0;
    uint64_t run_hash = 0;
    bool key_open = false;  // the run in hand follows "digits/"
    uint64_t key_start = 0;
    uint64_t key_hash = 0;
    for (;;) {
      size_t got = file->ReadAt(offset, chunk.data(), chunk.size());
      if (got == 0) break;
      for (size_t i = 0; i < got; ++i, ++offset) {
        const char c = chunk[i];
        if (IsDigit(c)) {
          if (!in_run) {
            in_run = true;
            run_start = offset;
            run_hash = kHashSeed;
          }
          run_hash = HashByte(run_hash, c);
          if (key_open) key_hash = HashByte(key_hash, c);
          continue;
        }
        const bool run_ended = in_run;
        in_run = false;
        if (run_ended && c == ' ' && key_open) index.push_back({key_hash, key_start});
        key_open = run_ended && c == '/';
        if (key_open) {
          key_start = run_start;
          key_hash = HashByte(run_hash, '/');
        }
      }
    }
    std::sort(index.begin(), index.end(), [](const Occurrence& a, const Occurrence& b) {
      return a.hash != b.hash ? a.hash < b.hash : a.offset < b.offset;
    });
    index.shrink_to_fit();
  }
  file_ = std::move(file);
  index_ = std::move(index);
  indexed_ = true;
}

std::optional<std::string> Nodelist::FindLine(std::string_view address) {
  if (!file_) return std::nullopt;
  if (!IsKeyShape(address)) {
    // Only "digits/digits" addresses are indexed; any other text is searched as a stream.
    std::unique_ptr<platform::InputFile> stream =
        fs_.OpenForReading(path_, platform::IfMissing::kReturnNull);
    if (!stream) return std::nullopt;
    return SearchStream(*stream, std::string(address) + " ");
  }
  const std::string key = std::string(address) + " ";
  uint64_t hash = kHashSeed;
  for (char c : address) hash = HashByte(hash, c);
  auto first = std::lower_bound(
      index_.begin(), index_.end(), hash,
      [](const Occurrence& occurrence, uint64_t h) { return occurrence.hash < h; });
  // One read gives the key's bytes and, for the right one, the start of its line.
  std::string candidate(std::max(key.size(), kLineRead), '\0');
  for (auto it = first; it != index_.end() && it->hash == hash; ++it) {
    // Another key with the same hash is told apart by its bytes.
    size_t got = file_->ReadAt(it->offset, candidate.data(), candidate.size());
    if (got >= key.size() && std::string_view(candidate.data(), key.size()) == key) {
      return LineAt(it->offset, std::string_view(candidate.data(), got));
    }
  }
  return std::nullopt;
}

std::optional<std::string> Nodelist::LineAt(uint64_t offset, std::string_view start) {
  std::string line;
  std::string_view piece = start;
  char buffer[kLineRead];
  for (;;) {
    size_t cr = piece.find('\r');
    if (cr != std::string_view::npos) {
      line.append(piece.substr(0, cr));
      return line;
    }
    line.append(piece);
    size_t got = file_->ReadAt(offset + line.size(), buffer, sizeof buffer);
    if (got == 0) return line;
    piece = std::string_view(buffer, got);
  }
}

}  // namespace kovisk::host
