// The nodelist lookup. The input's first line is the address looked up, the rest is
// NODELIST.BBS.

#include <string>

#include "fuzz/fuzz_support.h"
#include "host/nodelist.h"
#include "testing/memory_file_system.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kovisk;
  const auto [address, nodelist] = fuzz::SplitFirstLine(fuzz::AsText(data, size));
  const std::string_view key = address;
  test_support::MemoryFileSystem fs;
  fs.AddFile("C:\\GT\\NODELIST.BBS", std::string(nodelist));
  fuzz::AllowFailure([&] {
    host::NodelistEntry entry = host::LookupNodelist(fs, "C:\\GT\\", key);
    fuzz::Check(entry.bbs_name.size() <= 21, "the BBS name comes from columns 40 to 60");
  });
  return 0;
}
