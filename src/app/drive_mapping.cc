#include "app/drive_mapping.h"

#include "app/failure_words.h"
#include "host/dosbox_config.h"
#include "platform/errors/failure.h"
#include "platform/files/host_path.h"
#include "platform/files/real_file_system.h"
#include "platform/system/ascii.h"

namespace kovisk::app {

std::optional<std::string> DosPathForOwnFile(std::string_view what, std::string_view path,
                                             const std::map<char, std::string>& drives) {
  if (!platform::IsDosPathOnly(path)) return std::nullopt;
  const char letter = platform::ToUpperAscii(path[0]);
  std::string problem = std::string(what) + " " + PrintableText(path) +
                        " is a DOS path, which this system would take as a file name in the "
                        "working directory";
  const auto drive = drives.find(letter);
  if (drive == drives.end()) {
    return problem + ": give its path on this system (drive " + std::string(1, letter) +
           ": is not mapped, so kovisk cannot tell it)";
  }
  // The rest of the DOS path under the drive's directory, one separator between the names.
  std::string host = drive->second;
  for (char c : path.substr(2)) {
    const char separator = c == '\\' ? '/' : c;
    if (separator == '/' && !host.empty() && host.back() == '/') continue;
    host += separator;
  }
  return problem + ": give its path on this system, " + PrintableText(host);
}

namespace {

// What "~" stands for in a configuration's mount paths.
struct TildeMeaning {
  std::optional<std::string> home;
  // Why it may not be the home of the user who runs DOSBox, or why there is none: said at the
  // first mount by "~"; empty when it is that user's.
  std::string doubt;
  // What --show-drives says of it.
  std::string shown;
};

// "~" is the home of the user who owns the configuration: the one who runs that DOSBox, also
// when another user (root's cron) runs kovisk. HOME when the user database names no home for
// them. Nothing where "~" is a name like any other.
std::optional<TildeMeaning> OwnersHome(const std::string& config_name,
                                       const platform::Environment& environment,
                                       platform::UserFiles& user_files) {
  std::optional<platform::FileOwner> owner;
  std::string unknown;  // why the owner's home is not known, after "the owner of this file"
  try {
    owner = user_files.OwnerOf(config_name);
    if (!owner) return std::nullopt;
    if (!owner->name) {
      unknown = ", user id " + owner->id + ", is not in the user database";
    } else if (!owner->home) {
      unknown = ", " + *owner->name + ", has no home directory in the user database";
    }
  } catch (const platform::Failure& failure) {
    unknown = " cannot be told (" + FailureWords(failure) + ")";
  }
  if (unknown.empty()) {
    return TildeMeaning{
        owner->home, "",
        "~ is " + *owner->home + ", the home of " + *owner->name + ", who owns the configuration"};
  }
  const std::optional<std::string> home = platform::TildeHome(environment);
  if (!home) {
    return TildeMeaning{
        std::nullopt,
        "~ stands for no directory: the owner of this file" + unknown + ", and HOME is not set",
        "~ stands for no directory: the owner of the configuration" + unknown +
            ", and HOME is not set"};
  }
  return TildeMeaning{home, "~ is taken as HOME, " + *home + ": the owner of this file" + unknown,
                      "~ is " + *home + ", HOME, as the owner of the configuration" + unknown};
}

}  // namespace

std::optional<DriveMapping> MapDrives(const Options& options,
                                      const platform::Environment& environment,
                                      platform::UserFiles& user_files,
                                      platform::ErrorOutput& errors,
                                      platform::ErrorOutput& notices) {
  DriveMapping mapping;
  mapping.config_name = options.dosbox_conf;
  if (mapping.config_name.empty()) {
    mapping.config_name = environment.Get("KOVISK_DOSBOX_CONF").value_or("");
  }
  const std::string& config_name = mapping.config_name;
  if (const std::optional<std::string> problem = DosPathForOwnFile(
          options.dosbox_conf.empty() ? "KOVISK_DOSBOX_CONF" : "--dosbox-conf", config_name,
          platform::RealFileSystem::DrivesFromEnvironment(environment))) {
    errors.Emit("kovisk: " + *problem + "\n");
    return std::nullopt;
  }
  if (!config_name.empty()) {
    std::string config;
    try {
      config = user_files.Read(config_name);
    } catch (const platform::Failure& failure) {
      errors.Emit("kovisk: cannot read the DOSBox configuration " + PrintableText(config_name) +
                  ": " + FailureWords(failure) + "\n");
      return std::nullopt;
    }
    host::DosboxHost dosbox_host{
        user_files.FolderOf(config_name),
        std::nullopt,
        {},
        {},
        platform::IsAbsoluteHostPath,
        platform::HostPathFrom,
        [&user_files](const std::string& path) { return user_files.IsDirectory(path); }};
    const std::optional<TildeMeaning> tilde = OwnersHome(config_name, environment, user_files);
    if (tilde) {
      dosbox_host.home = tilde->home;
      dosbox_host.home_doubt = tilde->doubt;
      dosbox_host.home_of = [&user_files](const std::string& user) {
        return user_files.HomeOf(user);
      };
    }
    host::DosboxDrives found = host::ReadDosboxDrives(config, dosbox_host);
    const bool every_remark = !options.quiet || options.show_drives;
    for (const host::DosboxRemark& remark : found.remarks) {
      if (!remark.changes_run && !every_remark) continue;
      notices.Emit("kovisk: " + PrintableText(config_name) + ":" + PrintableText(remark.text) +
                   "\n");
    }
    for (const auto& [letter, dir] : found.drives) {
      mapping.drives[letter] = dir;
      mapping.sources[letter] = PrintableText(config_name);
    }
    mapping.config_gtpath = found.gtpath;
    if (found.uses_home && tilde) mapping.tilde = PrintableText(tilde->shown);
  }
  for (const auto& [letter, dir] : platform::RealFileSystem::DrivesFromEnvironment(environment)) {
    mapping.drives[letter] = dir;
    mapping.sources[letter] = std::string("KOVISK_DRIVE_") + letter;
  }
  return mapping;
}

std::optional<std::string> DefaultedEnvironment::Get(std::string_view name) const {
  std::optional<std::string> set = base_.Get(name);
  if (name == name_ && (!set || set->empty()) && value_) return value_;
  return set;
}

}  // namespace kovisk::app
