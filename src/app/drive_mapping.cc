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
    const host::DosboxHost dosbox_host{
        user_files.FolderOf(config_name), platform::TildeHome(environment),
        platform::IsAbsoluteHostPath, platform::HostPathFrom,
        [&user_files](const std::string& path) { return user_files.IsDirectory(path); }};
    host::DosboxDrives found = host::ReadDosboxDrives(config, dosbox_host);
    for (const std::string& remark : found.remarks) {
      notices.Emit("kovisk: " + PrintableText(config_name) + ":" + PrintableText(remark) + "\n");
    }
    for (const auto& [letter, dir] : found.drives) {
      mapping.drives[letter] = dir;
      mapping.sources[letter] = PrintableText(config_name);
    }
    mapping.config_gtpath = found.gtpath;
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
