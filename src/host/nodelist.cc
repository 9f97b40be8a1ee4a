#include "host/nodelist.h"

#include <algorithm>
#include <bit>
#include <cstddef>

#include "platform/errors/failure.h"
#include "platform/system/ascii.h"
#include "text/text.h"

namespace kovisk::host {

namespace {

// What one read of the pass takes.
constexpr size_t kPiece = 1 << 16;
// What one read of a node line takes; most lines fit.
constexpr size_t kLineRead = 512;
// How many searches of the keys in the order met a run makes before it enters them into a table
// by code: a search reads their codes (some ten microseconds for a large nodelist), making the
// table costs about as much as twenty searches.
constexpr int kIndexedSearches = 16;

// A key of digits and "/" of at most kMaxCodedLength characters as one number, four bits a
// character: the digits as 1 to 10, the "/" as 11. No character is 0, so two keys have the
// same code only when they are the same text.
constexpr uint64_t kMaxCodedLength = 16;
constexpr uint64_t kSlashCode = 11;
uint64_t DigitCode(char c) { return static_cast<uint64_t>(c - '0') + 1; }

// The code of a key of digits and "/" that is not too long for one.
uint64_t Code(std::string_view key) {
  uint64_t code = 0;
  for (char c : key) code = code << 4 | (c == '/' ? kSlashCode : DigitCode(c));
  return code;
}

// The code of an address of two runs of digits joined by "/"; nothing for an address of
// another shape or one too long for a code.
std::optional<uint64_t> KeyCode(std::string_view address) {
  const size_t slash = address.find('/');
  if (address.size() > kMaxCodedLength || slash == std::string_view::npos || slash == 0 ||
      slash + 1 == address.size() ||
      !std::all_of(address.begin(), address.end(),
                   [](char c) { return platform::IsAsciiDigit(c) || c == '/'; }) ||
      address.find('/', slash + 1) != std::string_view::npos) {
    return std::nullopt;
  }
  return Code(address);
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
      if (!platform::IsAsciiDigit(c)) return std::nullopt;
    }
  }
  std::string plain = Plain(net) + "/" + Plain(node);
  std::string filled = text::ZeroFill(Plain(net), 3) + "/" + text::ZeroFill(Plain(node), 3);
  std::string other = address == filled ? plain : filled;
  if (other == address) return std::nullopt;
  return other;
}

NodelistEntry EntryOf(const std::optional<std::string>& line) {
  if (!line) return NodelistEntry{"", "Sysop", false};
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

Nodelist::Nodelist(platform::FileSystem& fs, std::string_view home_directory)
    : fs_(fs), path_(std::string(home_directory) + "NODELIST.BBS") {}

Nodelist::~Nodelist() = default;

NodelistEntry Nodelist::Lookup(std::string_view address) {
  platform::OperationScope scope("LookupNodelist");
  if (auto known = found_.find(address); known != found_.end()) return known->second;
  // The second time round, the file is read anew from its start.
  for (int attempt = 0;; ++attempt) {
    if (!settled_) StartOver();
    settled_ = false;
    const std::optional<std::string> line = FindEitherForm(address);
    if (Unchanged() && (attempt == 0 || line)) {
      settled_ = true;
      NodelistEntry entry = EntryOf(line);
      found_.emplace(std::string(address), entry);
      return entry;
    }
    // What was read may be another edition's, or half of one; settled_ stays false, so the
    // next lookup starts over too.
    if (attempt > 0) return NodelistEntry{"", "", false, true};
  }
}

std::optional<std::string> Nodelist::FindEitherForm(std::string_view address) {
  std::optional<std::string> line = FindLine(address);
  if (!line) {
    if (std::optional<std::string> other = OtherForm(address)) line = FindLine(*other);
  }
  return line;
}

bool Nodelist::Unchanged() {
  if (!file_) return true;
  return !moved_ && file_->Stamp() == stamp_;
}

void Nodelist::StartOver() {
  file_.reset();
  held_ = 0;
  buffer_offset_ = 0;
  scanned_ = 0;
  read_to_end_ = false;
  moved_ = false;
  first_at_.Clear();
  file_ = fs_.OpenRecordFile(path_, platform::RecordAccess::kRead,
                             platform::IfRecordFileMissing::kReturnNull);
  if (file_) {
    stamp_ = file_->Stamp();
    // Room for a key every 32 bytes, which a nodelist's lines never exceed by much: the noted
    // keys then grow without being copied. Room that is never filled takes no memory.
    first_at_.Reserve(static_cast<size_t>(std::min<uint64_t>(stamp_.size / 32, 1 << 20)));
  }
}

std::optional<std::string> Nodelist::FindLine(std::string_view address) {
  if (!file_) return std::nullopt;
  const std::string key = std::string(address) + " ";
  const std::optional<uint64_t> code = KeyCode(address);
  if (!code) return SearchFromStart(key);
  if (std::optional<uint64_t> at = first_at_.Find(*code)) return LineAt(*at, key);
  return PassOnTo(*code, key);
}

std::optional<std::string> Nodelist::PassOnTo(uint64_t code, std::string_view key) {
  // A key has a "/" in it: the pass goes from one "/" to the next and notes each one that
  // joins two runs of digits followed by a blank, whose first digit starts the file or follows
  // a byte that is not a digit: exactly the places where a key counts.
  for (;;) {
    const size_t slash = Held().find('/', scanned_);
    if (slash == std::string::npos) {
      if (NextPiece()) continue;
      scanned_ = held_;
      return std::nullopt;
    }
    scanned_ = slash + 1;
    size_t start = slash;
    while (start > 0 && slash - start < kMaxCodedLength &&
           platform::IsAsciiDigit(buffer_[start - 1]))
      --start;
    if (start == slash) continue;
    // The run goes on before the buffer or before `start`: a key too long for a code.
    if (start > 0 ? platform::IsAsciiDigit(buffer_[start - 1]) : buffer_offset_ > 0) continue;
    size_t end = slash + 1;
    while (end - start <= kMaxCodedLength && (end < held_ || ReadOn()) &&
           platform::IsAsciiDigit(buffer_[end])) {
      ++end;
    }
    if (end == slash + 1 || end - start > kMaxCodedLength || end == held_ || buffer_[end] != ' ') {
      continue;
    }
    const uint64_t met = Code(Held().substr(start, end - start));
    first_at_.Note(met, buffer_offset_ + start);
    // The pass was looked to for `code` because it had not met it yet: this is its first place.
    if (met == code) {
      scanned_ = end + 1;
      return LineInBuffer(key);
    }
  }
}

bool Nodelist::NextPiece() {
  // The bytes a key that reaches into the next piece may begin with stay.
  const size_t keep = std::min(held_, static_cast<size_t>(kMaxCodedLength));
  buffer_offset_ += held_ - keep;
  std::copy(buffer_.begin() + static_cast<ptrdiff_t>(held_ - keep),
            buffer_.begin() + static_cast<ptrdiff_t>(held_), buffer_.begin());
  held_ = keep;
  scanned_ = keep;
  return ReadOn();
}

bool Nodelist::ReadOn() {
  if (read_to_end_) return false;
  // The buffer only grows, so its bytes are not cleared before each read.
  if (buffer_.size() < held_ + kPiece) buffer_.resize(held_ + kPiece);
  const size_t got = file_->ReadAt(buffer_offset_ + held_, buffer_.data() + held_, kPiece);
  held_ += got;
  // A read gives fewer bytes than asked only at the end of the file.
  if (got < kPiece) read_to_end_ = true;
  return got > 0;
}

std::string Nodelist::LineInBuffer(std::string_view key) {
  // The key's bytes may lie in an earlier piece of the file, but they are the key's text;
  // the rest of the line is read on into the buffer, where the pass finds it later.
  size_t searched = scanned_;
  size_t cr;
  while ((cr = Held().find('\r', searched)) == std::string::npos) {
    searched = held_;
    if (!ReadOn()) break;
  }
  const size_t end = cr == std::string::npos ? held_ : cr;
  std::string line(key);
  line.append(Held().substr(scanned_, end - scanned_));
  return line;
}

std::optional<std::string> Nodelist::LineAt(uint64_t offset, std::string_view key) {
  // From the byte before the key, which must still start the file or be no digit, through the
  // key, which must still stand there, to the line's end.
  const uint64_t from = offset > 0 ? offset - 1 : 0;
  const size_t key_at = static_cast<size_t>(offset - from);
  std::string read;
  char piece[kLineRead];
  size_t searched = key_at + key.size();
  for (;;) {
    const size_t got = file_->ReadAt(from + read.size(), piece, sizeof piece);
    read.append(piece, got);
    if (read.size() >= key_at + key.size()) {
      const size_t cr = read.find('\r', searched);
      if (cr != std::string::npos) {
        read.resize(cr);
        break;
      }
      searched = read.size();
    }
    if (got < sizeof piece) break;
  }
  if (read.size() < key_at + key.size() || (key_at > 0 && platform::IsAsciiDigit(read[0])) ||
      std::string_view(read).substr(key_at, key.size()) != key) {
    moved_ = true;
    return std::nullopt;
  }
  return read.substr(key_at);
}

std::optional<std::string> Nodelist::SearchFromStart(std::string_view key) {
  // An address of another shape (the own address is whatever text the schedule gives) is
  // not noted by the pass: it is searched for from the start of the file on its own.
  std::string window;  // the bytes that may still hold the key's start
  bool at_file_start = true;
  char before_window = 0;
  uint64_t next = 0;
  bool more = true;
  const auto read_on = [&](std::string& bytes) {
    const size_t held = bytes.size();
    bytes.resize(held + kPiece);
    const size_t got = file_->ReadAt(next, bytes.data() + held, kPiece);
    bytes.resize(held + got);
    next += got;
    more = got == kPiece;
  };
  for (;;) {
    read_on(window);
    for (size_t p = window.find(key); p != std::string::npos; p = window.find(key, p + 1)) {
      const bool starts_file = p == 0 && at_file_start;
      if (!starts_file && platform::IsAsciiDigit(p > 0 ? window[p - 1] : before_window)) continue;
      std::string line = window.substr(p);
      size_t searched = 0;
      for (;;) {
        const size_t cr = line.find('\r', searched);
        if (cr != std::string::npos) {
          line.resize(cr);
          return line;
        }
        searched = line.size();
        if (!more) return line;
        read_on(line);
      }
    }
    if (!more) return std::nullopt;
    // Keep the tail that may hold the start of a key split by the next read.
    const size_t keep = std::min(window.size(), key.size() - 1);
    if (window.size() > keep) {
      before_window = window[window.size() - keep - 1];
      at_file_start = false;
      window.erase(0, window.size() - keep);
    }
  }
}

std::optional<uint64_t> Nodelist::FirstOffsets::Find(uint64_t code) {
  // A table indexes keys by 32-bit places: a nodelist of more keys is read in the order met.
  if (slots_.empty() && ++searches_ >= kIndexedSearches && codes_.size() < UINT32_MAX / 2) {
    size_t slot_count = 16;
    while (slot_count / 4 * 3 <= codes_.size()) slot_count *= 2;
    Build(slot_count);
  }
  if (slots_.empty()) {
    const auto found = std::find(codes_.begin(), codes_.end(), code);
    if (found == codes_.end()) return std::nullopt;
    return offsets_[static_cast<size_t>(found - codes_.begin())];
  }
  EnterNew();
  for (size_t slot = FirstSlot(code);; slot = (slot + 1) & (slots_.size() - 1)) {
    if (slots_[slot] == 0) return std::nullopt;
    const size_t index = slots_[slot] - 1;
    if (codes_[index] == code) return offsets_[index];
  }
}

void Nodelist::FirstOffsets::Build(size_t slot_count) {
  slots_.assign(slot_count, 0);
  slot_bits_ = std::countr_zero(slot_count);
  taken_ = 0;
  entered_ = 0;
  EnterNew();
}

void Nodelist::FirstOffsets::EnterNew() {
  if (codes_.size() >= UINT32_MAX / 2) {
    // Too many keys for the table: searches read them in the order met again.
    slots_.clear();
    return;
  }
  const size_t last_slot = slots_.size() - 1;
  // In the order met, so that each code keeps its first place.
  for (; entered_ < codes_.size(); ++entered_) {
    if ((taken_ + 1) * 4 > slots_.size() * 3) {
      Build(slots_.size() * 2);
      return;
    }
    const uint64_t code = codes_[entered_];
    size_t slot = FirstSlot(code);
    while (slots_[slot] != 0 && codes_[slots_[slot] - 1] != code) slot = (slot + 1) & last_slot;
    if (slots_[slot] == 0) {
      slots_[slot] = static_cast<uint32_t>(entered_ + 1);
      ++taken_;
    }
  }
}

void Nodelist::FirstOffsets::Clear() {
  codes_.clear();
  offsets_.clear();
  slots_.clear();
  slot_bits_ = 0;
  taken_ = 0;
  entered_ = 0;
  searches_ = 0;
}

}  // namespace kovisk::host
