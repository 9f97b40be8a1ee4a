#ifndef KOVISK_HOST_DOSBOX_CONFIG_H_
#define KOVISK_HOST_DOSBOX_CONFIG_H_

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kovisk::host {

// What the [autoexec] section of a DOSBox configuration says about the DOS drives.
struct DosboxDrives {
  // Capital drive letters and the host directories mounted as them.
  std::map<char, std::string> drives;
  // The value of the last "SET GTPATH=" line, if any.
  std::optional<std::string> gtpath;
  // One text for each line that names a drive in a way this reading cannot follow
  // ("12: imgmount is not followed"), in file order.
  std::vector<std::string> skipped;
};

// Reads the [autoexec] lines "mount X path" (optionally with "-t dir|floppy|cdrom" and
// "-label NAME"), "mount -u X" and "set GTPATH=...", letters and commands in any case, a
// leading "@" allowed. A path may be in double quotes; "~" at its start stands for `home`; a
// relative path lies in `config_directory`. Later lines win. "imgmount", other options and a
// mount without a path are listed in `skipped`; other lines are not about drives and are
// passed over.
DosboxDrives ReadDosboxDrives(std::string_view config_text, std::string_view config_directory,
                              std::string_view home);

}  // namespace kovisk::host

#endif  // KOVISK_HOST_DOSBOX_CONFIG_H_
