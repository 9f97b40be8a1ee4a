#ifndef KOVISK_APP_DRIVE_MAPPING_H_
#define KOVISK_APP_DRIVE_MAPPING_H_

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "app/options.h"
#include "platform/console/console.h"
#include "platform/files/user_files.h"
#include "platform/system/environment.h"

namespace kovisk::app {

// The DOS drives and GTPATH, and where each came from.
struct DriveMapping {
  std::map<char, std::string> drives;
  std::map<char, std::string> sources;  // the configuration's name, or KOVISK_DRIVE_X
  std::optional<std::string> config_gtpath;
  std::string config_name;
  // What "~" stood for in the configuration's mounts and whose home that is ("~ is /home/bbs,
  // the home of bbs, who owns the configuration"); empty when no mount path starts with "~" or
  // "~/".
  std::string tilde;
};

// The drives: the mounts of a DOSBox configuration (--dosbox-conf, else KOVISK_DOSBOX_CONF),
// read through `user_files`, with what it says of its lines on `notices`; then KOVISK_DRIVE_X
// over them. A "~" in a mount path is the home of the user who owns the configuration, who
// runs that DOSBox; HOME when the user database names no home for them (and said). A quiet
// run (but --show-drives) says only the remarks that change the run: nightly runs do not
// repeat the others. Nothing, after saying why on `errors`, when the configuration cannot be
// read.
std::optional<DriveMapping> MapDrives(const Options& options,
                                      const platform::Environment& environment,
                                      platform::UserFiles& user_files,
                                      platform::ErrorOutput& errors,
                                      platform::ErrorOutput& notices);

// What is wrong with a file of the program's own named by a DOS path that this system does not
// read as one of its own (see platform::IsDosPathOnly): `what` says where it was given
// ("--log", "KOVISK_LOG"), and the problem names the host path it stands for where `drives`
// maps its drive. Nothing for any other path.
std::optional<std::string> DosPathForOwnFile(std::string_view what, std::string_view path,
                                             const std::map<char, std::string>& drives);

// The process environment with one variable given a value when it is not set or empty: GTPATH
// from the DOSBox configuration.
class DefaultedEnvironment : public platform::Environment {
 public:
  DefaultedEnvironment(const platform::Environment& base, std::string name,
                       std::optional<std::string> value)
      : base_(base), name_(std::move(name)), value_(std::move(value)) {}
  std::optional<std::string> Get(std::string_view name) const override;

 private:
  const platform::Environment& base_;
  std::string name_;
  std::optional<std::string> value_;
};

}  // namespace kovisk::app

#endif  // KOVISK_APP_DRIVE_MAPPING_H_
