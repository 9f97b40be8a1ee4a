#ifndef KOVISK_HOST_DOSBOX_CONFIG_H_
#define KOVISK_HOST_DOSBOX_CONFIG_H_

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kovisk::host {

// What the sysop should know of one line of the reading.
struct DosboxRemark {
  // Beginning with the line number: "14: mount option -freesize 1024 is not needed; skipped".
  std::string text;
  // True when the line leaves the drives or GTPATH otherwise than it asks: a mount that is
  // refused or not followed (also for an unknown ~user, or a "~" that stands for no home), an
  // overlay that drops its drive, an unmount that is refused, a SET GTPATH= that sets nothing,
  // a "~" taken from elsewhere than the home of the user who runs DOSBox. False when the line
  // is taken as it asks all the same: an option or word that is passed over, a relative path
  // taken from the configuration's folder, "mount -cd", which mounts nothing.
  bool changes_run = false;

  friend bool operator==(const DosboxRemark&, const DosboxRemark&) = default;
};

// What the [autoexec] section of a DOSBox configuration says about the DOS drives.
struct DosboxDrives {
  // Capital drive letters and the host directories mounted as them.
  std::map<char, std::string> drives;
  // The value of the last "SET GTPATH=" line, if any; an empty value removes it, as in DOS.
  std::optional<std::string> gtpath;
  // What the sysop should know of the reading, in file order: a line that names a drive in a
  // way this reading cannot follow and each option of a kept mount that it passes over, ending
  // "; skipped" ("12: imgmount is not followed (only directory mounts are); skipped", "14:
  // mount option -freesize 1024 is not needed; skipped"), a kept mount that kovisk may read
  // otherwise than DOSBox does: a relative path, with the full path to write instead ("7: the
  // mount path drive_e is relative: ..."), and the doubt about `home` (see DosboxHost).
  std::vector<DosboxRemark> remarks;
  // True when a mount path starts with "~" or "~/": `home` is what it took.
  bool uses_home = false;
};

// What reading a configuration needs of the system it runs on (see platform/files/host_path.h).
struct DosboxHost {
  // The absolute folder of the configuration file; a relative mount path is taken from it.
  std::string config_directory;
  // What a leading "~" of a mount path stands for: the home directory of the user who runs
  // DOSBox; nothing when none is known.
  std::optional<std::string> home;
  // Why `home` may not be the home of the user who runs DOSBox, or why there is none; empty
  // when it is. Said at the first mount path that starts with "~" or "~/".
  std::string home_doubt;
  // The home directory of the user that a leading "~name" names; nothing for a name that the
  // system does not know. Unset where a leading "~" is a name like any other (Windows).
  std::function<std::optional<std::string>(const std::string& user_name)> home_of;
  // True when a host path names one place whatever the working directory.
  std::function<bool(std::string_view path)> is_absolute;
  // A relative host path taken from a directory.
  std::function<std::string(std::string_view directory, std::string_view path)> path_from;
  // True when the host path names a directory: DOSBox mounts nothing else.
  std::function<bool(const std::string& path)> is_directory;
};

// Reads the [autoexec] lines as DOSBox 0.74 runs them. A line is trimmed; one that starts with
// "#" or "%" is a comment; "[name]" begins a section (what follows "]" is passed over), and
// every section but [autoexec] ends it (where DOSBox would read on past a name it does not
// know). A command may start with "@"; "> file", "< file" and "| ..." are the shell's and are
// passed over. Words are parted by blanks only (not tabs); a word that starts with a double
// quote runs to the next one.
//
// "mount X path" mounts a directory: options "-t dir|floppy|cdrom" (in small letters),
// "-freesize N" and "-size S" may stand anywhere, and the drive letter ("X" or "X:") and the
// path are the first two other words; further words are DOSBox's own options (-label, -usecd,
// -ioctl, ...) and are passed over, each with its value (the next word when that does not start
// with "-"). A drive that is mounted already keeps its first mount, as in DOSBox, until
// "mount -u X". A path must name a directory. Where `home_of` is set, "~" and "~/..." at its
// start stand for `home`, and "~name" and "~name/..." for that user's home, as the shell reads
// them (the rest of the path from its "/" on); a mount by a name that the system does not
// know, or by "~" where there is no `home`, is skipped. A relative path is taken from the
// configuration's folder. "-t overlay" (later DOSBox versions put DOS writes into the overlay
// directory) drops the drive it names: kovisk cannot follow it. "set GTPATH=..." sets
// `gtpath`, the variable's name in any case.
//
// "imgmount", other mount types, a line with "%" (DOSBox puts variables in) and a mount that
// DOSBox refuses are named in `remarks` and change nothing else; lines of other commands are
// not about drives and are passed over.
DosboxDrives ReadDosboxDrives(std::string_view config_text, const DosboxHost& host);

}  // namespace kovisk::host

#endif  // KOVISK_HOST_DOSBOX_CONFIG_H_
