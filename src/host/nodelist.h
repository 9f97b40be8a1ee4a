#ifndef KOVISK_HOST_NODELIST_H_
#define KOVISK_HOST_NODELIST_H_

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// The nodelist of one run. The file is never written by the program, so it is indexed once, at
// the first lookup: the index holds where each address key first occurs, not the file, and
// every lookup then reads only the node's line. Each lookup gives exactly what LookupNodelist
// gives for the same address. Until the first lookup nothing of the file is read.
class Nodelist {
 public:
  Nodelist(platform::FileSystem& fs, std::string_view home_directory);
  ~Nodelist();
  Nodelist(const Nodelist&) = delete;
  Nodelist& operator=(const Nodelist&) = delete;

  // The node's BBS name and Sysop name, as LookupNodelist states it. Failures of the file
  // are reported as LookupNodelist reports them; a lookup after a failure tries the file anew.
  NodelistEntry Lookup(std::string_view address);

 private:
  void BuildIndex();
  std::optional<std::string> FindLine(std::string_view address);
  // The line from `offset` up to its carriage return, of which `start` holds the bytes read
  // already.
  std::optional<std::string> LineAt(uint64_t offset, std::string_view start);

  platform::FileSystem& fs_;
  std::string path_;
  bool indexed_ = false;
  std::unique_ptr<platform::RecordFile> file_;  // null when there is no nodelist
  // Every "digits/digits " key in the file as one number: the top 24 bits of the key's hash
  // above the 40 bits of its offset, sorted, so by hash and then by offset. When the file is
  // too large for such offsets, nothing is indexed and every lookup searches the stream.
  std::vector<uint64_t> index_;
  bool stream_only_ = false;
  // Addresses already looked up: the own node is looked up for every report.
  std::map<std::string, NodelistEntry, std::less<>> found_;
};

}  // namespace kovisk::host

#endif  // KOVISK_HOST_NODELIST_H_
