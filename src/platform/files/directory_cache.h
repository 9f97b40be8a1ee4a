#ifndef KOVISK_PLATFORM_FILES_DIRECTORY_CACHE_H_
#define KOVISK_PLATFORM_FILES_DIRECTORY_CACHE_H_

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kovisk::platform {

// When a directory last changed, and which directory it is.
struct DirectoryStamp {
  int64_t seconds = 0;
  int64_t nanoseconds = 0;
  uint64_t id = 0;
  bool operator==(const DirectoryStamp&) const = default;
};

// The listings of the host directories one run has searched for a name ignoring case, so that a
// name that is not there as written (a work file that is not there yet, a name in other case)
// does not cost a read of the whole directory at every open. A listing is read again when the
// directory's modification time has changed, since the host may add files while a run goes on;
// the run's own creates, renames and deletes are entered as they happen, so they do not
// (a search between the run's create of a work file and its rename reads it again; see Created).
class DirectoryCache {
 public:
  // The first entry of `dir` in byte order whose name matches `name` ignoring ASCII case, as
  // the host path of that entry in `dir`; nothing when none does or the directory cannot be
  // listed.
  std::optional<std::string> FindIgnoringCase(const std::string& dir, std::string_view name);

  // The directory that component `name` of directory `dir` was found to be, remembered for the
  // run by RememberDirectory; null when not known.
  const std::string* KnownDirectory(const std::string& dir, std::string_view name) const;
  void RememberDirectory(const std::string& dir, std::string_view name, std::string found);

  // What the caller knows of a name it just changed.
  enum class NameNow { kUnknown, kExists, kGone };

  // Enters what the run just did to `path` (created, renamed from or to, deleted) into the
  // listing of its directory, when that is kept: the name is listed when `path` exists now,
  // which is looked at unless `now` tells it. The directories remembered in that directory,
  // and in and under `path`, are forgotten.
  void Changed(const std::string& path, NameNow now = NameNow::kUnknown);
  // A file the run just made at `path`: as Changed(path, kExists), but the directory's time is
  // taken at the run's next change there (a work file is renamed next); a search in the
  // directory before that reads its names again.
  void Created(const std::string& path);
  // A rename that took the name `from` away onto `to`: as Changed(from, kGone) and then
  // Changed(to, kExists), with the time of a directory holding both taken once. `to_stamp` is
  // the stamp of `to`'s directory when the caller took it after the rename; it is taken here
  // otherwise.
  void Renamed(const std::string& from, const std::string& to,
               const std::optional<DirectoryStamp>& to_stamp = std::nullopt);

  // The host directory that the directory part of a DOS text on a mapped drive
  // ("C:\GT\NETMAIL\") led to, remembered by RememberPath when every directory on its way
  // was found; it holds as long as none of the run's remembered directories is forgotten, which
  // forgets all of these. Null when not known.
  const std::string* KnownPath(std::string_view dos_directory) const;
  const std::string& RememberPath(std::string_view dos_directory, std::string found);

  // The directory with symbolic links, "." and ".." resolved and without a trailing separator,
  // worked out once per directory text; the text itself (less trailing separators) when the
  // system cannot resolve it.
  const std::string& Canonical(const std::string& dir);

 private:
  using Stamp = DirectoryStamp;
  struct Listing {
    Stamp stamp;
    // The run changed the directory after `stamp` was taken (see Created).
    bool stamp_due = false;
    // Every entry's name, in no order. A search looks at each: a run searches a directory
    // about once a request, and comparing a name of other length costs next to nothing, where
    // sorting the thousands of names of a message directory costs more than the searches of a
    // whole nightly run.
    std::vector<std::string> names;
    // FoldedKey of each name, at the same place: a search compares these first, so that only a
    // name that may match is compared byte by byte.
    std::vector<uint64_t> keys;
    // How many names have a key of each hash, up to 255 (a count that reached it stays), every
    // key counted at two hashes: a search for a key with a count of 0 at either has no name to
    // compare, which is the search for the work file, not there between requests. At least
    // eight counts a name, so that another name's key shares both counts of a key not listed
    // about once in three hundred.
    std::vector<uint8_t> key_counts;
    int count_bits = 0;

    // Adds `name` at the end; removes the entry at `index`, whose place the last one takes.
    void Add(std::string name);
    void Remove(size_t index);
    // The place of `name` as written, looked for from the end; nothing when it is not listed.
    std::optional<size_t> Find(std::string_view name) const;
    // False when no name has the key `key`.
    bool MayHold(uint64_t key) const {
      const auto [first, second] = CountSlots(key);
      return key_counts[first] != 0 && key_counts[second] != 0;
    }
    // Counts every key anew, with room for a few times as many names.
    void CountKeys();
    // Adds `change` (1 or -1) to both counts of `key`.
    void Count(uint64_t key, int change);
    // The two counts of `key`: two runs of count_bits bits (at most 32) of one product.
    std::pair<size_t, size_t> CountSlots(uint64_t key) const {
      const uint64_t mixed = key * 0x9E3779B97F4A7C15u;
      const uint64_t mask = (uint64_t{1} << count_bits) - 1;
      return {static_cast<size_t>(mixed >> (64 - count_bits)),
              static_cast<size_t>((mixed >> (64 - 2 * count_bits)) & mask)};
    }
  };

  // A name's length and its first seven bytes in upper case, in one number: two names that
  // match ignoring case have the same key, and the names of a message directory ("00412.MES")
  // differ in it.
  static uint64_t FoldedKey(std::string_view name);

  using Listings = std::map<std::string, Listing, std::less<>>;

  static std::optional<Listing> Read(const std::string& dir);

  // Forgets what `path` may have stood for and enters `now` into its directory's listing;
  // returns that listing, whose time is then to be taken again, or the end when none is kept.
  Listings::iterator Enter(const std::string& path, NameNow now);
  // Takes the directory's time again after the run's own change, or the `stamp` given as
  // taken then.
  void Restamp(Listings::iterator kept, const std::optional<Stamp>& stamp = std::nullopt);

  // The key of a remembered directory: the directory searched, a zero byte, the component.
  static std::string DirectoryKey(const std::string& dir, std::string_view name);

  Listings listings_;
  // Remembered directories by DirectoryKey.
  std::map<std::string, std::string, std::less<>> directories_;
  // Remembered paths by their DOS directory text.
  std::map<std::string, std::string, std::less<>> paths_;
  std::map<std::string, std::string, std::less<>> canonical_;
};

}  // namespace kovisk::platform

#endif  // KOVISK_PLATFORM_FILES_DIRECTORY_CACHE_H_
