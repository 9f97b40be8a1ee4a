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
    const host::NodelistEntry entry = host::Nodelist(fs, "C:\\GT\\").Lookup(key);
    fuzz::Check(entry.bbs_name.size() <= 21, "the BBS name comes from columns 40 to 60");
    // Asked after another lookup has taken the pass on (to the end, unless that node is
    // listed), the node's line is read from where the pass noted it: the same fields.
    host::Nodelist passed(fs, "C:\\GT\\");
    passed.Lookup("65535/065535");
    const host::NodelistEntry again = passed.Lookup(key);
    fuzz::Check(again.bbs_name == entry.bbs_name && again.sysop_name == entry.sysop_name,
                "a lookup gives the same fields wherever the pass stands");
    // Asked after many lookups, the node is found in the table of the keys by code.
    host::Nodelist searched(fs, "C:\\GT\\");
    for (int i = 0; i < 16; ++i) searched.Lookup(std::to_string(i) + "/" + std::to_string(i));
    const host::NodelistEntry indexed = searched.Lookup(key);
    fuzz::Check(indexed.bbs_name == entry.bbs_name && indexed.sysop_name == entry.sysop_name,
                "a lookup gives the same fields after many others");
  });
  return 0;
}
