#ifndef KOVISK_PLATFORM_FILES_HOST_PATH_H_
#define KOVISK_PLATFORM_FILES_HOST_PATH_H_

#include <optional>
#include <string>
#include <string_view>

#include "platform/system/environment.h"

// Host paths that the user writes (in a configuration file, on the command line), read as the
// system's own programs read them. No DOS path mapping happens here.
namespace kovisk::platform {

// True when `path` names one place whatever the working directory: "/..." on POSIX systems;
// "C:\...", "C:/..." and "\\server\share\..." on Windows.
bool IsAbsoluteHostPath(std::string_view path);

// Where `path` lies when it is taken from the absolute directory `directory`, as the system
// takes a path from its working directory: `path` itself when it is absolute, otherwise the
// two joined. On Windows "\x" lies at the root of `directory`'s drive, and "D:x" lies in
// `directory` when that is on drive D:, otherwise at the root of D: (where the system would
// take drive D:'s own working directory, which a program started elsewhere does not know).
std::string HostPathFrom(std::string_view directory, std::string_view path);

// The absolute directory that holds the file `path`, with a separator at its end; a relative
// `path` is taken from the working directory.
std::string HostFolderOf(std::string_view path);

// True when `path` names a directory, following symbolic links.
bool IsHostDirectory(const std::string& path);

// True when `path` begins with a DOS drive and its root ("C:\...", "C:/..."), which this system
// does not read as a path of its own: on POSIX systems, where it would name a file in the
// working directory; never on Windows, where it is one.
bool IsDosPathOnly(std::string_view path);

// The home directory of the user running the program, which a leading "~" of a path stands
// for when the user it should be (a file's owner, see UserFiles::OwnerOf) has none: on POSIX
// systems HOME, when it is set and not empty. Nothing on Windows, where "~" is a name like any
// other.
std::optional<std::string> TildeHome(const Environment& environment);

}  // namespace kovisk::platform

#endif  // KOVISK_PLATFORM_FILES_HOST_PATH_H_
