#include "platform/files/real_file_system.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/files/dos_path.h"
#include "platform/files/os_files.h"

namespace kovisk::platform {

namespace {

using internal::EntryKind;

struct Entry {
  std::string path;
  EntryKind kind = EntryKind::kMissing;
  internal::FileIdentity identity;
  internal::FileOwnership ownership;
  bool is_link = false;
};

// The entry of `dir` named `name`: as written when it exists, else the first entry in byte
// order that matches ignoring ASCII case. One status call, and a second one only for a match
// in other case.
std::optional<Entry> FindEntry(DirectoryCache& directories, const std::string& dir,
                               std::string_view name) {
  std::string exact = internal::JoinHostPath(dir, name);
  internal::FileIdentity identity;
  internal::FileOwnership ownership;
  bool is_link = false;
  EntryKind kind = internal::KindOf(exact, &identity, &ownership, &is_link);
  if (kind != EntryKind::kMissing && kind != EntryKind::kLoopOfLinks) {
    return Entry{std::move(exact), kind, identity, ownership, is_link};
  }
  if (name == "." || name == "..") return std::nullopt;
  std::optional<std::string> match = directories.FindIgnoringCase(dir, name);
  if (!match) return std::nullopt;
  if (*match == exact) return Entry{std::move(exact), kind, {}, {}};
  is_link = false;
  EntryKind match_kind = internal::KindOf(*match, &identity, &ownership, &is_link);
  return Entry{std::move(*match), match_kind, identity, ownership, is_link};
}

// Where the last component of a DOS path text begins, its drive and separators before it.
size_t LastComponentStart(std::string_view text) {
  size_t end = text.find_last_not_of("\\/");
  if (end == std::string_view::npos) return text.size();
  size_t separator = text.find_last_of("\\/", end);
  return separator == std::string_view::npos ? 0 : separator + 1;
}

bool IsDirectory(const std::string& path) {
  return internal::KindOf(path) == EntryKind::kDirectory;
}

// A host file is opened only when it is a regular file: a directory, a FIFO, a device or a
// socket in its place is 75 before anything opens it, as is a loop of links.
void CheckOpenable(const RealFileSystem::HostPath& host) {
  if (host.exists && host.kind != EntryKind::kFile && host.kind != EntryKind::kMissing) {
    throw Failure(FailureCode::kPathFileAccessError);
  }
}

}  // namespace

RealFileSystem::RealFileSystem(std::map<char, std::string> drives, std::string working_directory,
                               std::optional<char> home_drive, RealFileSystemSetup setup)
    : drives_(std::move(drives)),
      working_directory_(std::move(working_directory)),
      home_drive_(home_drive),
      setup_(std::move(setup)),
      synced_(std::make_unique<internal::SyncedDirectories>()) {}

RealFileSystem::~RealFileSystem() = default;

std::map<char, std::string> RealFileSystem::DrivesFromEnvironment(const Environment& environment) {
  std::map<char, std::string> drives;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    std::optional<std::string> dir = environment.Get(std::string("KOVISK_DRIVE_") + letter);
    if (dir && !dir->empty()) drives[letter] = *dir;
  }
  return drives;
}

std::string RealFileSystem::HostRoot() const {
  return internal::HostRootOf(working_directory_).value_or("/");
}

RealFileSystem::CurrentDrive RealFileSystem::FindCurrentDrive() const {
  if (current_drive_) {
    auto given = drives_.find(*current_drive_);
    if (given != drives_.end()) {
      return CurrentDrive{given->second, directories_.Canonical(given->second),
                          CurrentDriveFacts::Why::kGiven, given->first};
    }
  }
  // Outside every drive the host root stands in: "/", or on Windows the drive the working
  // directory lies on, where a host that needs no mapping keeps its files.
  std::string root = HostRoot();
  CurrentDrive current{root, internal::CanonicalDirectory(root), CurrentDriveFacts::Why::kHostRoot};
  if (home_drive_) {
    // A run started outside every drive (from cron in the home directory, from another Windows
    // drive) takes GTPATH's drive, where the host keeps its own files.
    auto home = drives_.find(*home_drive_);
    if (home != drives_.end()) {
      current = CurrentDrive{home->second, directories_.Canonical(home->second),
                             CurrentDriveFacts::Why::kHomeDrive, *home_drive_};
    }
  }
  // Directories are compared as the system names them, so that a drive reached through a
  // symbolic link still holds the working directory that lies in it.
  std::string working = directories_.Canonical(working_directory_);
  size_t best = 0;
  for (const auto& [letter, dir] : drives_) {
    std::string prefix = directories_.Canonical(dir);
    if (internal::DirectoryHolds(prefix, working) && prefix.size() >= best) {
      best = prefix.size();
      current = CurrentDrive{dir, prefix, CurrentDriveFacts::Why::kHoldsWorkingDirectory, letter};
    }
  }
  return current;
}

std::vector<std::string> RealFileSystem::WorkingDirectoryChain() const {
  CurrentDrive drive = FindCurrentDrive();
  std::string working = directories_.Canonical(working_directory_);
  // A working directory outside every drive (the home drive stands in as current drive) is
  // climbed as the host's own directories.
  if (!internal::DirectoryHolds(drive.canonical_root, working)) {
    std::string root = HostRoot();
    drive =
        CurrentDrive{root, internal::CanonicalDirectory(root), CurrentDriveFacts::Why::kHostRoot};
  }
  std::vector<std::string> chain{drive.root};
  if (working.size() > drive.canonical_root.size()) {
    std::string below = working.substr(drive.canonical_root.size());
    size_t start = 0;
    for (size_t i = 0; i <= below.size(); ++i) {
      if (i == below.size() || below[i] == '/' || below[i] == '\\') {
        if (i > start) {
          chain.push_back(internal::JoinHostPath(chain.back(), below.substr(start, i - start)));
        }
        start = i + 1;
      }
    }
  }
  // The working directory itself as it was given.
  if (chain.size() > 1) chain.back() = working_directory_;
  return chain;
}

FailureFacts RealFileSystem::MissingDirectoryFacts(std::string_view dos_path,
                                                   const std::string& root,
                                                   MissingDirectory missing) const {
  // A drive mapped to something that is no directory is the mapping's fault.
  for (const auto& [letter, dir] : drives_) {
    if (dir != root) continue;
    const EntryKind kind = internal::KindOf(root);
    if (kind == EntryKind::kDirectory) break;
    FailureFacts facts(FailureReason::kDriveNotADirectory, letter);
    facts.path = root;
    facts.exists = kind != EntryKind::kMissing;
    return facts;
  }
  FailureFacts facts(FailureReason::kDirectoryMissing);
  facts.missing = std::move(missing);
  if (dos_path.empty() || dos_path[0] != '\\') return facts;
  const CurrentDrive current = FindCurrentDrive();
  if (current.root != root) return facts;
  // A rooted text: which drive was current, and why, is most likely what went wrong.
  CurrentDriveFacts& drive = facts.current.emplace();
  drive.why = current.why;
  drive.letter = current.letter;
  drive.root = current.root;
  if (home_drive_ && *home_drive_ != current.letter && drives_.count(*home_drive_) > 0) {
    drive.home_drive = home_drive_;
  }
  drive.own_drive = internal::OwnDriveOf(working_directory_);
  for (const auto& [letter, dir] : drives_) drive.mapped += letter;
  return facts;
}

const std::string& RealFileSystem::DirectoryOf(std::string_view dos_path, std::string_view* name,
                                               std::string* storage) const {
  // A text on a mapped drive whose directories were all found before leads where it led then,
  // as long as the run has forgotten none of them.
  std::string_view located_key;
  if (const std::optional<char> drive = DriveLetterOf(dos_path); drive && drives_.count(*drive)) {
    std::string_view rest = dos_path.substr(2);
    size_t start = LastComponentStart(rest);
    std::string_view last = rest.substr(start, rest.find_first_of("\\/", start) - start);
    if (!last.empty() && last != "." && last != "..") {
      located_key = dos_path.substr(0, 2 + start);
      if (const std::string* known = directories_.KnownPath(located_key)) {
        *name = last;
        return *known;
      }
    }
  }
  std::string_view rest = dos_path;
  std::string root;
  bool relative = false;
  if (!rest.empty() && rest[0] == '/') {
    root = internal::HostRootOf(rest).value_or(FindCurrentDrive().root);
  } else if (const std::optional<char> drive_letter = DriveLetterOf(rest)) {
    const char letter = *drive_letter;
    auto drive = drives_.find(letter);
    std::optional<std::string> own = internal::UnmappedDrive(letter);
    if (drive != drives_.end()) {
      root = drive->second;
    } else if (own && IsDirectory(*own)) {
      root = *own;
    } else {
      // Neither mapped nor a drive of the system itself.
      throw Failure(FailureCode::kPathNotFound)
          .WithFacts(FailureFacts(FailureReason::kDriveNotMapped, letter));
    }
    rest.remove_prefix(2);
  } else if (!rest.empty() && rest[0] == '\\') {
    root = FindCurrentDrive().root;
  } else {
    root = working_directory_;
    relative = true;
  }

  // "." and ".." are worked out on the text before anything is looked up, as DOS does.
  const DosComponents text = NormalizeDosPath(rest);
  if (text.components.empty() && !text.names_directory) throw Failure(FailureCode::kBadFileName);

  // The directories walked so far, from the root of the drive. A relative text that climbs
  // above the working directory goes back along the directories from the current drive's root
  // down to it, never above that root; any other text stops at its drive's root.
  std::vector<std::string> walked{root};
  if (relative && text.climbs > 0) {
    walked = WorkingDirectoryChain();
    walked.resize(walked.size() - std::min(text.climbs, walked.size() - 1));
  }
  // How many of `walked`, from the start, were not looked at here: the root, or the part of the
  // working directory's chain that is left. The others are found to be directories below.
  const size_t unchecked = walked.size();
  const size_t directories = text.components.size() - (text.names_directory ? 0 : 1);
  for (size_t i = 0; i < directories; ++i) {
    std::string_view component = text.components[i];
    // A directory found once is taken as found for the rest of the run.
    if (const std::string* known = directories_.KnownDirectory(walked.back(), component)) {
      walked.push_back(*known);
      continue;
    }
    std::optional<Entry> entry = FindEntry(directories_, walked.back(), component);
    if (entry && entry->kind == EntryKind::kLoopOfLinks) {
      throw Failure(FailureCode::kPathFileAccessError);
    }
    if (!entry || entry->kind != EntryKind::kDirectory) {
      throw Failure(FailureCode::kPathNotFound)
          .WithFacts(MissingDirectoryFacts(
              dos_path, root,
              MissingDirectory{walked.back(), std::string(component), entry.has_value()}));
    }
    directories_.RememberDirectory(walked.back(), component, entry->path);
    walked.push_back(std::move(entry->path));
  }
  // A text that names a directory is the directory walked to, with "." as its last component.
  *name = text.names_directory ? std::string_view(".") : text.components.back();
  if (walked.size() <= unchecked) {
    if (!IsDirectory(walked.back())) {
      throw Failure(FailureCode::kPathNotFound)
          .WithFacts(MissingDirectoryFacts(dos_path, root, MissingDirectory{}));
    }
  } else if (!located_key.empty()) {
    return directories_.RememberPath(located_key, std::move(walked.back()));
  }
  *storage = std::move(walked.back());
  return *storage;
}

RealFileSystem::HostPath RealFileSystem::Resolve(std::string_view dos_path) const {
  std::string_view name;
  std::string storage;
  const std::string& dir = DirectoryOf(dos_path, &name, &storage);
  // A text that ends in "." or ".." names a directory.
  if (name == "." || name == "..") return HostPath{dir, true, EntryKind::kDirectory, {}, {}};
  std::optional<Entry> file = FindEntry(directories_, dir, name);
  if (file)
    return HostPath{std::move(file->path), true,         file->kind, file->identity,
                    file->ownership,       file->is_link};
  return HostPath{internal::JoinHostPath(dir, name), false, EntryKind::kMissing, {}, {}};
}

std::unique_ptr<InputFile> RealFileSystem::OpenForReading(std::string_view path,
                                                          IfMissing if_missing) {
  PathScope scope(path);
  {
    // What opens by the name as written is what the lookup would find (a directory, FIFO or
    // device there fails as it would); a name that does not open is looked up below.
    std::string_view name;
    std::string storage;
    const std::string& dir = DirectoryOf(path, &name, &storage);
    if (name != "." && name != "..") {
      const std::string exact = internal::JoinHostPath(dir, name);
      scope.SetHostPath(exact);
      if (std::unique_ptr<InputFile> file = internal::TryOpenInput(exact, path)) return file;
    }
  }
  HostPath host = Resolve(path);
  scope.SetHostPath(host.path);
  if (!host.exists) {
    if (if_missing == IfMissing::kReturnNull) return nullptr;
    throw Failure(FailureCode::kFileNotFound);
  }
  CheckOpenable(host);
  try {
    return internal::OpenInput(host.path, path);
  } catch (const Failure& failure) {
    // Gone between the lookup and the open.
    if (failure.code() == static_cast<int>(FailureCode::kFileNotFound) &&
        if_missing == IfMissing::kReturnNull) {
      return nullptr;
    }
    throw;
  }
}

std::unique_ptr<RecordFile> RealFileSystem::OpenRecordFile(std::string_view path,
                                                           RecordAccess access,
                                                           IfRecordFileMissing if_missing) {
  PathScope scope(path);
  HostPath host = Resolve(path);
  scope.SetHostPath(host.path);
  if (!host.exists) {
    if (if_missing == IfRecordFileMissing::kReturnNull) return nullptr;
    if (if_missing == IfRecordFileMissing::kFail) throw Failure(FailureCode::kFileNotFound);
  }
  CheckOpenable(host);
  std::unique_ptr<RecordFile> file;
  try {
    file = internal::OpenRecord(host.path, path, access,
                                host.exists ? internal::Create::kNo : internal::Create::kYes);
  } catch (const Failure& failure) {
    // Gone between the lookup and the open.
    if (failure.code() == static_cast<int>(FailureCode::kFileNotFound) &&
        if_missing == IfRecordFileMissing::kReturnNull) {
      directories_.Changed(host.path);
      return nullptr;
    }
    throw;
  }
  if (!host.exists) directories_.Changed(host.path, DirectoryCache::NameNow::kExists);
  return file;
}

std::unique_ptr<OutputFile> RealFileSystem::OpenForWriting(std::string_view path) {
  PathScope scope(path);
  HostPath host = Resolve(path);
  scope.SetHostPath(host.path);
  CheckOpenable(host);
  std::unique_ptr<OutputFile> file = OutputFileOn(
      internal::OpenOutput(host.path, host.exists ? internal::Create::kNo : internal::Create::kYes),
      path, host.path);
  if (!host.exists) directories_.Changed(host.path, DirectoryCache::NameNow::kExists);
  return file;
}

std::unique_ptr<FileLock> RealFileSystem::LockExclusive(std::string_view path,
                                                        std::chrono::milliseconds wait,
                                                        const StopRequest* stop) {
  PathScope scope(path);
  HostPath host = Resolve(path);
  scope.SetHostPath(host.path);
  if (!host.exists) throw Failure(FailureCode::kFileNotFound);
  return internal::LockFile(host.path, wait, stop);
}

std::unique_ptr<OutputFile> RealFileSystem::OutputFileOn(std::unique_ptr<OutputChannel> channel,
                                                         std::string_view dos_path,
                                                         const std::string& host_path) const {
  if (setup_.output_channels) channel = setup_.output_channels(std::move(channel), host_path);
  return std::make_unique<BufferedOutputFile>(std::move(channel), std::string(dos_path), host_path);
}

std::unique_ptr<OutputFile> RealFileSystem::CreateWorkFile(std::string_view path,
                                                           std::string_view replaces) {
  internal::FileOwnership like;
  std::string like_path;
  std::optional<std::string> link_target;
  {
    PathScope scope(replaces);
    HostPath replaced = Resolve(replaces);
    scope.SetHostPath(replaced.path);
    if (replaced.exists) {
      like = replaced.ownership;
      like_path = replaced.path;
      internal::CheckReplaceable(replaced.path, like);
      // A bundle that is a link stays one: its file is replaced where it lies.
      if (replaced.is_link) link_target = internal::LinkTarget(replaced.path);
    }
  }
  PathScope scope(path);
  // The name as written is the one to make, unless the listing holds it in other case only
  // (the file as written is then looked for first, as always). Making it removes what had it,
  // so whether it existed need not be asked before.
  HostPath host;
  bool may_exist = true;
  {
    std::string_view name;
    std::string storage;
    const std::string& dir = DirectoryOf(path, &name, &storage);
    if (name != "." && name != "..") {
      std::string exact = internal::JoinHostPath(dir, name);
      std::optional<std::string> match = directories_.FindIgnoringCase(dir, name);
      if (!match || *match == exact) host.path = std::move(exact);
    }
  }
  if (host.path.empty()) {
    host = Resolve(path);
    may_exist = host.exists;
  }
  if (link_target) {
    // Beside the linked file, under the work file's own name, so that the rename stays within
    // one directory.
    std::optional<std::pair<std::string, std::string>> target =
        internal::SplitHostPath(*link_target);
    std::optional<std::pair<std::string, std::string>> work = internal::SplitHostPath(host.path);
    if (target && work) host.path = internal::JoinHostPath(target->first, work->second);
  }
  scope.SetHostPath(host.path);
  internal::NewFile made;
  try {
    made = internal::CreateNewFile(host.path, like, like_path);
  } catch (const Failure&) {
    if (may_exist) directories_.Changed(host.path);
    throw;
  }
  directories_.Created(host.path);
  if (link_target) {
    work_files_[std::string(path)] = WorkFile{host.path, *link_target};
  } else {
    work_files_.erase(std::string(path));
  }
  auto file = std::make_unique<BufferedOutputFile>(
      setup_.output_channels ? setup_.output_channels(std::move(made.channel), host.path)
                             : std::move(made.channel),
      std::string(path), host.path);
  file->SetNotKept(std::move(made.not_kept));
  return file;
}

std::string RealFileSystem::CanonicalName(std::string_view path) {
  PathScope scope(path);
  HostPath host = Resolve(path);
  if (host.exists) return internal::ComparablePath(host.path);
  std::optional<std::pair<std::string, std::string>> parts = internal::SplitHostPath(host.path);
  if (!parts) return internal::ComparablePath(ToUpperAscii(host.path));
  return internal::ComparablePath(
      internal::JoinHostPath(parts->first, ToUpperAscii(parts->second)));
}

void RealFileSystem::Replace(std::string_view from, std::string_view to) {
  PathScope source_scope(from);
  HostPath source = Resolve(from);
  std::string target_path;
  // A work file made for a link lies beside the linked file, which it replaces.
  const auto made = work_files_.find(from);
  if (made != work_files_.end()) {
    source.path = made->second.path;
    source.exists = internal::NameExists(source.path);
    target_path = made->second.replaces;
  }
  source_scope.SetHostPath(source.path);
  if (!source.exists) throw Failure(FailureCode::kFileNotFound);
  PathScope scope(to);
  HostPath target = Resolve(to);
  scope.SetHostPath(target.path);
  if (target.kind == EntryKind::kDirectory) throw Failure(FailureCode::kPathFileAccessError);
  if (target_path.empty()) target_path = target.path;
  const internal::DirectoryPush push = internal::RenameOver(source.path, target_path, *synced_);
  if (made != work_files_.end()) work_files_.erase(made);
  if (push.unopened && setup_.notices != nullptr && !said_unsynced_) {
    said_unsynced_ = true;
    std::optional<std::pair<std::string, std::string>> parts = internal::SplitHostPath(target_path);
    setup_.notices->Emit("kovisk: the directory " + (parts ? parts->first : target_path) +
                         " cannot be opened (" + *push.unopened +
                         ") to push its renamed files to the disk; they reach it when the "
                         "system writes them out\n");
  }
  // Two names of one file are both left by the rename; names whose files the system does not
  // tell apart are looked at.
  if (source.identity.known && source.identity != target.identity && target_path == target.path) {
    directories_.Renamed(source.path, target.path, push.stamp);
  } else {
    directories_.Changed(source.path);
    directories_.Changed(target.path);
  }
}

}  // namespace kovisk::platform
