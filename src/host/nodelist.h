#ifndef KOVISK_HOST_NODELIST_H_
#define KOVISK_HOST_NODELIST_H_

#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace kovisk::host {

// The two fields a nodelist lookup gives.
struct NodelistEntry {
  std::string bbs_name;    // columns 40 to 60 of the node's line, trailing blanks removed
  std::string sysop_name;  // columns 62 on, without a ")"-closed 9-character suffix
};

// Finds `address` in home_directory + "NODELIST.BBS" and returns the node's BBS name and Sysop
// name. The file is read as one stream; the key is the address followed by a blank, found at
// the start of the file or after a byte that is not an ASCII digit, and the node's line runs
// from the key to the next carriage return or the end of the file. A key that is not found is
// tried once more in the address's other form (zero-filled "012/005" or plain "12/5"). A node
// that is still not found, or a missing nodelist (which is not created), gives an empty BBS
// name and the Sysop name "Sysop".
NodelistEntry LookupNodelist(platform::FileSystem& fs, std::string_view home_directory,
                             std::string_view address);

}  // namespace kovisk::host

#endif  // KOVISK_HOST_NODELIST_H_
