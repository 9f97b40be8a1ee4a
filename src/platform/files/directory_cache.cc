/*
 * Answers case-insensitive name searches from kept directory listings and remembers directories
 * and paths already worked out. A search compares the directory's stamp with the one kept, reads
 * the names again if they differ, then narrows the candidates by key counts, keys and finally the
 * names themselves. Changes made by the run go through Enter, which forgets the remembered
 * directories they touch and corrects the listing; its callers must then restamp that listing or
 * mark its stamp as due, or the next search may read everything again.
 */
#include "platform/files/directory_cache.h"

#include <algorithm>

#include "platform/files/dos_path.h"
#include "platform/files/os_files.h"

namespace kovisk::platform {

namespace {

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (ToUpperAscii(a[i]) != ToUpperAscii(b[i])) return false;
  }
  return true;
}

}  // namespace

// The low byte holds the length, capped at 255, and the next seven hold the folded characters:
// "a.b" gives 0x422E4103. Equal keys do not prove a match, since later characters are left out, so
// callers still compare the names.
uint64_t DirectoryCache::FoldedKey(std::string_view name) {
  uint64_t key = std::min<size_t>(name.size(), 0xff);
  for (size_t i = 0; i < 7 && i < name.size(); ++i) {
    key |= uint64_t{static_cast<unsigned char>(ToUpperAscii(name[i]))} << (8 * (i + 1));
  }
  return key;
}

// Picks the smallest power of two, from 256 up, with at least 32 counts a name, stopping at 32
// bits: 900 names need 28800, so they get 32768.
void DirectoryCache::Listing::CountKeys() {
  count_bits = 8;
  while (count_bits < 32 && (size_t{1} << count_bits) < 32 * keys.size()) ++count_bits;
  key_counts.assign(size_t{1} << count_bits, 0);
  for (uint64_t key : keys) Count(key, 1);
}

void DirectoryCache::Listing::Count(uint64_t key, int change) {
  const auto [first, second] = CountSlots(key);
  for (size_t slot : {first, second}) {
    uint8_t& count = key_counts[slot];
    // Once at 255 the true number is unknown. Lowering it could reach 0 while names still use the
    // slot, and MayHold would then deny a listed name.
    if (count < 255) count = static_cast<uint8_t>(count + change);
  }
}

void DirectoryCache::Listing::Add(std::string name) {
  keys.push_back(FoldedKey(name));
  names.push_back(std::move(name));
  // The new key is already in `keys`, so the recount includes it and counting it again below would
  // be wrong. With 32768 counts this happens at the 4097th name.
  if (8 * keys.size() > key_counts.size()) {
    CountKeys();
    return;
  }
  Count(keys.back(), 1);
}

void DirectoryCache::Listing::Remove(size_t index) {
  // The counts must drop before the last key overwrites this place.
  Count(keys[index], -1);
  if (index + 1 != names.size()) {
    names[index] = std::move(names.back());
    keys[index] = keys.back();
  }
  names.pop_back();
  keys.pop_back();
}

std::optional<size_t> DirectoryCache::Listing::Find(std::string_view name) const {
  const uint64_t key = FoldedKey(name);
  if (!MayHold(key)) return std::nullopt;
  for (auto at = std::find(keys.rbegin(), keys.rend(), key); at != keys.rend();
       at = std::find(at + 1, keys.rend(), key)) {
    // Turns the reverse position into a forward index: among 5 names the last one is 5 before
    // rend(), which gives 4.
    const size_t index = static_cast<size_t>(keys.rend() - at) - 1;
    if (names[index] == name) return index;
  }
  return std::nullopt;
}

std::optional<DirectoryCache::Listing> DirectoryCache::Read(const std::string& dir) {
  // The stamp is taken before the entries, so that an entry added while they are read makes
  // the next search read them again.
  std::optional<Stamp> stamp = internal::StampOf(dir);
  if (!stamp) return std::nullopt;
  std::optional<std::vector<std::string>> names = internal::DirectoryNames(dir);
  if (!names) return std::nullopt;
  Listing listing{*stamp, false, std::move(*names), {}, {}, 0};
  listing.keys.reserve(listing.names.size());
  for (const std::string& entry : listing.names) listing.keys.push_back(FoldedKey(entry));
  // Needed before any lookup: with count_bits still 0, CountSlots would shift a 64-bit value by
  // 64, which is undefined.
  listing.CountKeys();
  return listing;
}

std::optional<std::string> DirectoryCache::FindIgnoringCase(const std::string& dir,
                                                            std::string_view name) {
  // One key per directory, whether it was named with a trailing separator or not.
  const std::string key = internal::WithoutTrailingSeparators(dir);
  auto kept = listings_.find(key);
  // A due stamp settles it without asking the host. A stamp that cannot be taken compares unequal
  // to the kept one, so that listing is dropped too.
  if (kept != listings_.end() &&
      (kept->second.stamp_due || internal::StampOf(key) != kept->second.stamp)) {
    listings_.erase(kept);
    kept = listings_.end();
  }
  if (kept == listings_.end()) {
    std::optional<Listing> listing = Read(key);
    // Nothing is kept for a directory that could not be read, so the next search tries again.
    if (!listing) return std::nullopt;
    kept = listings_.emplace(key, std::move(*listing)).first;
  }
  const Listing& listing = kept->second;
  const uint64_t folded = FoldedKey(name);
  if (!listing.MayHold(folded)) return std::nullopt;
  const std::string* match = nullptr;
  const auto keys_end = listing.keys.end();
  for (auto at = std::find(listing.keys.begin(), keys_end, folded); at != keys_end;
       at = std::find(at + 1, keys_end, folded)) {
    const std::string& entry = listing.names[static_cast<size_t>(at - listing.keys.begin())];
    // Names are in no order, so the scan goes on after a match to find the smallest: with "Readme"
    // and "README" both listed, "README" wins.
    if (SameIgnoringCase(entry, name) && (match == nullptr || entry < *match)) match = &entry;
  }
  if (match == nullptr) return std::nullopt;
  return internal::JoinHostPath(dir, *match);
}

// The zero byte keeps "a" with "bc" apart from "ab" with "c", and lets Enter cut the searched
// directory back out of the key.
std::string DirectoryCache::DirectoryKey(const std::string& dir, std::string_view name) {
  std::string key = internal::WithoutTrailingSeparators(dir);
  key += '\0';
  key += name;
  return key;
}

// The pointer leads into the map, so it holds only until Enter forgets the entry or
// RememberDirectory replaces its text.
const std::string* DirectoryCache::KnownDirectory(const std::string& dir,
                                                  std::string_view name) const {
  auto known = directories_.find(DirectoryKey(dir, name));
  return known == directories_.end() ? nullptr : &known->second;
}

void DirectoryCache::RememberDirectory(const std::string& dir, std::string_view name,
                                       std::string found) {
  directories_.insert_or_assign(DirectoryKey(dir, name), std::move(found));
}

const std::string* DirectoryCache::KnownPath(std::string_view dos_directory) const {
  auto known = paths_.find(dos_directory);
  return known == paths_.end() ? nullptr : &known->second;
}

const std::string& DirectoryCache::RememberPath(std::string_view dos_directory, std::string found) {
  return paths_.insert_or_assign(std::string(dos_directory), std::move(found)).first->second;
}

// Remembered directories are forgotten even when the parent has no kept listing. The stamp is left
// alone here, which is why the caller has to deal with it.
DirectoryCache::Listings::iterator DirectoryCache::Enter(const std::string& path, NameNow now) {
  std::optional<std::pair<std::string, std::string>> parts = internal::SplitHostPath(path);
  if (!parts) return listings_.end();
  const std::string parent = internal::WithoutTrailingSeparators(parts->first);
  // What a name of the changed directory, or of a directory at or under `path`, stood for may
  // be different now.
  for (auto known = directories_.begin(); known != directories_.end();) {
    const std::string_view key = known->first;
    const std::string_view searched = key.substr(0, key.find('\0'));
    if (searched == parent || internal::DirectoryHolds(path, searched) ||
        internal::DirectoryHolds(path, known->second)) {
      known = directories_.erase(known);
      // A path worked out through it may lead elsewhere now.
      paths_.clear();
    } else {
      ++known;
    }
  }
  auto kept = listings_.find(parent);
  if (kept == listings_.end()) return kept;
  const std::string& name = parts->second;
  // Asked only once a listing is known to be kept, so the host is not queried for nothing.
  if (now == NameNow::kUnknown) {
    now = internal::NameExists(path) ? NameNow::kExists : NameNow::kGone;
  }
  Listing& listing = kept->second;
  // Looked for from the end, where the run's own new names are: its work file goes soon after.
  const std::optional<size_t> listed = listing.Find(name);
  // A name already listed is not added twice, as when a rename replaces an existing file.
  if (now == NameNow::kExists && !listed) {
    listing.Add(name);
  } else if (now == NameNow::kGone && listed) {
    // The names are in no order: the last one takes the place of the one that went.
    listing.Remove(*listed);
  }
  return kept;
}

void DirectoryCache::Restamp(Listings::iterator kept, const std::optional<Stamp>& given) {
  // The change moved the directory's time; what the host did before it is read again only when
  // the time moves once more.
  if (std::optional<Stamp> stamp = given ? given : internal::StampOf(kept->first)) {
    kept->second.stamp = *stamp;
    kept->second.stamp_due = false;
  } else {
    // Without a stamp the listing could not be checked later, so it goes; `kept` is invalid from
    // here on.
    listings_.erase(kept);
  }
}

void DirectoryCache::Changed(const std::string& path, NameNow now) {
  auto kept = Enter(path, now);
  if (kept != listings_.end()) Restamp(kept);
}

void DirectoryCache::Created(const std::string& path) {
  auto kept = Enter(path, NameNow::kExists);
  // The next Restamp of this listing clears the mark, so a create followed by a rename in the same
  // directory, with no search between, costs no new read.
  if (kept != listings_.end()) kept->second.stamp_due = true;
}

void DirectoryCache::Renamed(const std::string& from, const std::string& to,
                             const std::optional<DirectoryStamp>& to_stamp) {
  // Both names are entered before any restamping, because Restamp may erase a listing and Enter
  // does not. Within one directory the two iterators are equal, so only the second Restamp runs.
  auto source = Enter(from, NameNow::kGone);
  auto target = Enter(to, NameNow::kExists);
  if (source != listings_.end() && source != target) Restamp(source);
  if (target != listings_.end()) Restamp(target, to_stamp);
}

// Enter does not touch these results, so a directory text keeps its first answer for the life of
// the cache.
const std::string& DirectoryCache::Canonical(const std::string& dir) {
  auto known = canonical_.find(dir);
  if (known != canonical_.end()) return known->second;
  return canonical_.emplace(dir, internal::CanonicalDirectory(dir)).first->second;
}

}  // namespace kovisk::platform
