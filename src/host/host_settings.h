#ifndef KOVISK_HOST_HOST_SETTINGS_H_
#define KOVISK_HOST_HOST_SETTINGS_H_

#include <optional>
#include <string>

#include "platform/files/file_system.h"

namespace kovisk::host {

enum class HostVersion : int { k15 = 15, k16 = 16 };

// What the run learns about the host at start-up; made once and read by every later phase.
// Directory texts end with "\" and keep the case in which they were found.
struct HostSettings {
  std::string routing_file_name;  // relative to the home directory; "ROUTING.BBS" by default
  std::string home_directory;     // GTPATH
  HostVersion host_version = HostVersion::k16;
  std::string host_version_text;  // "15" or "16"
  // When the command line's "15" or "16" sets the host version: what the version file's gc=
  // line gives, which it overrides.
  std::optional<std::string> overridden_version_text;
  std::string netmail_directory;
  std::string own_net;      // the rest of the "NET=" line, in capitals
  std::string own_node;     // the rest of the "NODE=" line, in capitals
  std::string own_address;  // own_net + "/" + own_node
  std::string own_bbs_name;
};

// The netmail directory as the file system takes it: read from GTMDIR.BBS, a leading "/"
// is the root of the current drive.
inline std::string NetmailPath(const HostSettings& settings) {
  return platform::HostFileText(settings.netmail_directory);
}

}  // namespace kovisk::host

#endif  // KOVISK_HOST_HOST_SETTINGS_H_
