#ifndef KOVISK_PLATFORM_FILES_DOS_PATH_H_
#define KOVISK_PLATFORM_FILES_DOS_PATH_H_

#include <string>
#include <string_view>
#include <vector>

#include "platform/system/ascii.h"

namespace kovisk::platform {

// Returns the components of a DOS path text without its drive: the pieces between "\" and "/"
// separators, in order, empty ones dropped ("\GT\\MM/" gives "GT", "MM").
std::vector<std::string_view> SplitDosPath(std::string_view path);

// The components of a DOS path text without its drive, with "." and ".." worked out on the
// text before anything is looked up, as DOS does: "NOSUCH\..\MAIL" is "MAIL" whether or not
// NOSUCH exists.
struct DosComponents {
  // How many ".." went back past the first component ("..\..\X" climbs 2): a relative text
  // climbs that many directories above the one it starts in; on a drive they stop at its root.
  size_t climbs = 0;
  // What is left, in order, once "." is dropped and each ".." has taken back the component
  // before it.
  std::vector<std::string_view> components;
  // The text's last component is "." or "..", so the text names a directory and every one of
  // `components` is a directory ("GT\.." is the directory the text starts in).
  bool names_directory = false;
};

// Splits `path` as SplitDosPath does and works out its "." and ".." components.
DosComponents NormalizeDosPath(std::string_view path);

}  // namespace kovisk::platform

#endif  // KOVISK_PLATFORM_FILES_DOS_PATH_H_
