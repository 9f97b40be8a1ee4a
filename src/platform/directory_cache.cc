/*
 * Finds the real spelling of a name in a directory without regard to ASCII case. Each directory
 * searched keeps its listing under a path without trailing slashes, with a stamp of the
 * directory's time and inode number. A search compares the stamp first and reads the directory
 * again when it differs, while Changed brings a kept listing up to date after a single entry
 * changed. Resolved paths are kept apart from the listings and have no stamp.
 */
#include "platform/directory_cache.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>

namespace kovisk::platform {

namespace {

std::string Folded(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return folded;
}

// One text per directory, whether it was named with a trailing "/" or not.
std::string Key(const std::string& dir) {
  std::string key = dir;
  while (key.size() > 1 && key.back() == '/') key.pop_back();
  return key;
}

std::string Join(const std::string& dir, std::string_view name) {
  std::string joined = dir;
  if (joined.empty() || joined.back() != '/') joined += '/';
  joined += name;
  return joined;
}

}  // namespace

std::optional<DirectoryCache::Stamp> DirectoryCache::StampOf(const std::string& dir) {
  struct stat info;
  if (::stat(dir.c_str(), &info) != 0) return std::nullopt;
  return Stamp{static_cast<int64_t>(info.st_mtim.tv_sec),
               static_cast<int64_t>(info.st_mtim.tv_nsec), static_cast<uint64_t>(info.st_ino)};
}

std::optional<DirectoryCache::Listing> DirectoryCache::Read(const std::string& dir) {
  // The stamp is taken before the entries, so that an entry added while they are read makes
  // the next search read them again.
  std::optional<Stamp> stamp = StampOf(dir);
  if (!stamp) return std::nullopt;
  DIR* stream = ::opendir(dir.c_str());
  if (stream == nullptr) return std::nullopt;
  Listing listing;
  listing.stamp = *stamp;
  while (dirent* entry = ::readdir(stream)) {
    std::string_view name(entry->d_name);
    listing.names.emplace(Folded(name), std::string(name));
  }
  ::closedir(stream);
  return listing;
}

std::optional<std::string> DirectoryCache::FindIgnoringCase(const std::string& dir,
                                                            std::string_view name) {
  const std::string key = Key(dir);
  auto kept = listings_.find(key);
  // A directory that can no longer be looked up gives no stamp, which differs from the kept one,
  // so its listing is dropped here and the read below returns nothing.
  if (kept != listings_.end() && StampOf(key) != kept->second.stamp) {
    listings_.erase(kept);
    kept = listings_.end();
  }
  if (kept == listings_.end()) {
    std::optional<Listing> listing = Read(key);
    if (!listing) return std::nullopt;
    kept = listings_.emplace(key, std::move(*listing)).first;
  }
  const std::string folded = Folded(name);
  // Names that differ only in case share one folded text and lie side by side, so this lands on
  // the first of them.
  auto match = kept->second.names.lower_bound({folded, std::string()});
  if (match == kept->second.names.end() || match->first != folded) return std::nullopt;
  return Join(dir, match->second);
}

// Call this after the change on disk: whether the entry is added or removed depends on what is
// there now. A directory with no kept listing needs nothing.
void DirectoryCache::Changed(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return;
  auto kept = listings_.find(Key(slash == 0 ? "/" : path.substr(0, slash)));
  if (kept == listings_.end()) return;
  const std::string name = path.substr(slash + 1);
  struct stat info;
  // A link counts by itself, even when its target is missing, since a directory read lists it too.
  if (::lstat(path.c_str(), &info) == 0) {
    kept->second.names.emplace(Folded(name), name);
  } else {
    kept->second.names.erase({Folded(name), name});
  }
  // The change moved the directory's time; what the host did before it is read again only when
  // the time moves once more.
  if (std::optional<Stamp> stamp = StampOf(kept->first)) {
    kept->second.stamp = *stamp;
  } else {
    listings_.erase(kept);
  }
}

const std::string& DirectoryCache::Canonical(const std::string& dir) {
  auto known = canonical_.find(dir);
  if (known != canonical_.end()) return known->second;
  std::string canonical = dir;
  // A path that cannot be resolved stands for itself, and that answer is kept as well.
  if (char* resolved = ::realpath(dir.c_str(), nullptr)) {
    canonical = resolved;
    std::free(resolved);
  }
  while (canonical.size() > 1 && canonical.back() == '/') canonical.pop_back();
  return canonical_.emplace(dir, std::move(canonical)).first->second;
}

}  // namespace kovisk::platform
