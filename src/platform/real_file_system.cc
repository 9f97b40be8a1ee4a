#include "platform/real_file_system.h"

#include <optional>
#include <vector>

#include "platform/host_files.h"

namespace kovisk::platform {

namespace {

using internal::EntryKind;

bool AsciiEqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x -= 32;
    if (y >= 'a' && y <= 'z') y -= 32;
    if (x != y) return false;
  }
  return true;
}

// The entry of `dir` named `name`: as written when it exists, else the first entry in byte
// order that matches ignoring ASCII case.
std::optional<std::string> FindEntry(const std::string& dir, std::string_view name) {
  std::string exact = internal::JoinHostPath(dir, name);
  if (internal::KindOf(exact) != EntryKind::kMissing) return exact;
  if (name == "." || name == "..") return std::nullopt;
  std::optional<std::string> best;
  for (const std::string& candidate : internal::DirectoryNames(dir)) {
    if (!AsciiEqualIgnoringCase(candidate, name)) continue;
    if (!best || candidate < *best) best = candidate;
  }
  if (!best) return std::nullopt;
  return internal::JoinHostPath(dir, *best);
}

bool IsDirectory(const std::string& path) {
  return internal::KindOf(path) == EntryKind::kDirectory;
}

}  // namespace

RealFileSystem::RealFileSystem(std::map<char, std::string> drives, std::string working_directory)
    : drives_(std::move(drives)), working_directory_(std::move(working_directory)) {}

std::map<char, std::string> RealFileSystem::DrivesFromEnvironment(const Environment& environment) {
  std::map<char, std::string> drives;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    std::optional<std::string> dir = environment.Get(std::string("KOVISK_DRIVE_") + letter);
    if (dir && !dir->empty()) drives[letter] = *dir;
  }
  return drives;
}

RealFileSystem::HostPath RealFileSystem::Resolve(std::string_view dos_path) const {
  std::string_view rest = dos_path;
  std::string root;
  const std::string host_root =
      internal::HostRootOf(working_directory_).value_or(std::string(1, '/'));
  if (!rest.empty() && rest[0] == '/') {
    root = internal::HostRootOf(rest).value_or(host_root);
  } else if (rest.size() >= 2 && rest[1] == ':' &&
             ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= 'a' && rest[0] <= 'z'))) {
    char letter = rest[0] >= 'a' ? static_cast<char>(rest[0] - 32) : rest[0];
    auto drive = drives_.find(letter);
    if (drive != drives_.end()) {
      root = drive->second;
    } else if (std::optional<std::string> own = internal::UnmappedDrive(letter)) {
      root = *own;
    } else {
      throw Failure(FailureCode::kPathNotFound);
    }
    rest.remove_prefix(2);
  } else if (!rest.empty() && rest[0] == '\\') {
    root = host_root;
    // Directories are compared as the system names them, so that a drive reached through a
    // symbolic link still holds the working directory that lies in it.
    std::string working = internal::CanonicalDirectory(working_directory_);
    size_t best = 0;
    for (const auto& [letter, dir] : drives_) {
      std::string prefix = internal::CanonicalDirectory(dir);
      if (internal::DirectoryHolds(prefix, working) && prefix.size() >= best) {
        best = prefix.size();
        root = dir;
      }
    }
  } else {
    root = working_directory_;
  }

  std::vector<std::string_view> components;
  size_t start = 0;
  for (size_t i = 0; i <= rest.size(); ++i) {
    if (i == rest.size() || rest[i] == '\\' || rest[i] == '/') {
      if (i > start) components.push_back(rest.substr(start, i - start));
      start = i + 1;
    }
  }
  if (components.empty()) throw Failure(FailureCode::kBadFileName);

  std::string dir = root;
  for (size_t i = 0; i + 1 < components.size(); ++i) {
    std::optional<std::string> entry = FindEntry(dir, components[i]);
    if (!entry || !IsDirectory(*entry)) throw Failure(FailureCode::kPathNotFound);
    dir = *entry;
  }
  if (!IsDirectory(dir)) throw Failure(FailureCode::kPathNotFound);
  std::optional<std::string> file = FindEntry(dir, components.back());
  if (file) return HostPath{*file, true};
  return HostPath{internal::JoinHostPath(dir, components.back()), false};
}

std::unique_ptr<InputFile> RealFileSystem::OpenForReading(std::string_view path,
                                                          IfMissing if_missing) {
  HostPath host = Resolve(path);
  if (!host.exists) {
    if (if_missing == IfMissing::kReturnNull) return nullptr;
    throw Failure(FailureCode::kFileNotFound);
  }
  try {
    return internal::OpenInput(host.path);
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
                                                           IfMissing if_missing) {
  HostPath host = Resolve(path);
  if (!host.exists) {
    if (if_missing == IfMissing::kReturnNull) return nullptr;
    if (if_missing == IfMissing::kFail) throw Failure(FailureCode::kFileNotFound);
  }
  return internal::OpenRecord(
      host.path, access,
      if_missing == IfMissing::kCreate ? internal::Create::kYes : internal::Create::kNo);
}

std::unique_ptr<OutputFile> RealFileSystem::OpenForWriting(std::string_view path) {
  return internal::OpenOutput(Resolve(path).path);
}

void RealFileSystem::Delete(std::string_view path) {
  HostPath host = Resolve(path);
  if (!host.exists) throw Failure(FailureCode::kFileNotFound);
  if (IsDirectory(host.path)) throw Failure(FailureCode::kPathFileAccessError);
  internal::RemoveFile(host.path);
}

void RealFileSystem::Replace(std::string_view from, std::string_view to) {
  HostPath source = Resolve(from);
  if (!source.exists) throw Failure(FailureCode::kFileNotFound);
  HostPath target = Resolve(to);
  if (target.exists && IsDirectory(target.path)) throw Failure(FailureCode::kPathFileAccessError);
  internal::RenameOver(source.path, target.path);
}

}  // namespace kovisk::platform
