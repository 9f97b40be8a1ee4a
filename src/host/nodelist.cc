#include "host/nodelist.h"

#include <algorithm>
#include <cstring>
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

// Whether any of the eight bytes of `word` is an ASCII digit: a byte's top bit is set in the
// result exactly when '0' <= byte <= '9', each byte worked on without carries into the next.
bool HasDigit(uint64_t word) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kLow7 = kOnes * 127;
  constexpr uint64_t kAbove = kOnes * (127 + '9' + 1);
  constexpr uint64_t kBelow = kOnes * (127 - ('0' - 1));
  const uint64_t low = word & kLow7;
  return ((kAbove - low) & ~word & (low + kBelow) & (kOnes * 128)) != 0;
}

// An index entry: the hash's top bits above the key's offset.
constexpr int kOffsetBits = 40;
constexpr uint64_t kOffsetMask = (uint64_t{1} << kOffsetBits) - 1;
uint64_t HashPart(uint64_t hash) { return hash & ~kOffsetMask; }

// Sorts the entries by their hash part and keeps entries of one hash part in the order they
// stand in, which is the order of their offsets: a stable radix sort, a byte a pass.
void SortByHashPart(std::vector<uint64_t>& entries) {
  std::vector<uint64_t> sorted(entries.size());
  for (int shift = kOffsetBits; shift < 64; shift += 8) {
    size_t starts[257] = {};
    for (uint64_t entry : entries) ++starts[((entry >> shift) & 0xff) + 1];
    for (size_t i = 1; i < 257; ++i) starts[i] += starts[i - 1];
    for (uint64_t entry : entries) sorted[starts[(entry >> shift) & 0xff]++] = entry;
    entries.swap(sorted);
  }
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
  std::vector<uint64_t> index;
  bool stream_only = false;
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
      const char* const bytes = chunk.data();
      size_t i = 0;
      while (i < got) {
        const char c = bytes[i];
        if (IsDigit(c)) {
          if (!in_run) {
            in_run = true;
            run_start = offset + i;
            run_hash = kHashSeed;
          }
          run_hash = HashByte(run_hash, c);
          if (key_open) key_hash = HashByte(key_hash, c);
          ++i;
          continue;
        }
        const bool run_ended = in_run;
        in_run = false;
        if (run_ended && c == ' ' && key_open) {
          if (key_start > kOffsetMask) stream_only = true;
          index.push_back(HashPart(key_hash) | (key_start & kOffsetMask));
        }
        key_open = run_ended && c == '/';
        ++i;
        if (key_open) {
          key_start = run_start;
          key_hash = HashByte(run_hash, '/');
        } else {
          // Outside a key nothing happens until the next digit, looked for eight bytes at a
          // time.
          uint64_t word;
          while (i + sizeof word <= got) {
            std::memcpy(&word, bytes + i, sizeof word);
            if (HasDigit(word)) break;
            i += sizeof word;
          }
          while (i < got && !IsDigit(bytes[i])) ++i;
        }
      }
      offset += got;
    }
    if (stream_only) {
      index = std::vector<uint64_t>();
    } else {
      SortByHashPart(index);
      index.shrink_to_fit();
    }
  }
  file_ = std::move(file);
  index_ = std::move(index);
  stream_only_ = stream_only;
  indexed_ = true;
}

std::optional<std::string> Nodelist::FindLine(std::string_view address) {
  if (!file_) return std::nullopt;
  if (!IsKeyShape(address) || stream_only_) {
    // Only "digits/digits" addresses are indexed; any other text is searched as a stream.
    std::unique_ptr<platform::InputFile> stream =
        fs_.OpenForReading(path_, platform::IfMissing::kReturnNull);
    if (!stream) return std::nullopt;
    return SearchStream(*stream, std::string(address) + " ");
  }
  const std::string key = std::string(address) + " ";
  uint64_t hash = kHashSeed;
  for (char c : address) hash = HashByte(hash, c);
  const uint64_t part = HashPart(hash);
  // One read gives the key's bytes and, for the right one, the start of its line.
  std::string candidate(std::max(key.size(), kLineRead), '\0');
  for (auto it = std::lower_bound(index_.begin(), index_.end(), part);
       it != index_.end() && HashPart(*it) == part; ++it) {
    // Another key with the same hash part is told apart by its bytes.
    const uint64_t offset = *it & kOffsetMask;
    size_t got = file_->ReadAt(offset, candidate.data(), candidate.size());
    if (got >= key.size() && std::string_view(candidate.data(), key.size()) == key) {
      return LineAt(offset, std::string_view(candidate.data(), got));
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
