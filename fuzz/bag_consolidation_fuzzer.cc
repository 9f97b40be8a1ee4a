// The routing file's BAG CONSOLIDATION section. The input's first line is the requester
// address, the rest is ROUTING.BBS.

#include <string>

#include "echo/bag_consolidation.h"
#include "fuzz/fuzz_support.h"
#include "testing/memory_file_system.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kovisk;
  const auto [address, routing] = fuzz::SplitFirstLine(fuzz::AsText(data, size));
  const std::string_view requester = address;
  test_support::MemoryFileSystem fs;
  fs.AddFile("C:\\GT\\ROUTING.BBS", std::string(routing));
  host::HostSettings settings;
  settings.home_directory = "C:\\GT\\";
  settings.routing_file_name = "ROUTING.BBS";
  fuzz::AllowFailure([&] {
    echo::BagConsolidation bag = echo::BagConsolidationSection(fs, settings).Check(requester);
    fuzz::Check(bag.consolidated || !bag.f_flag, "only a node line carries the F flag");
  });
  return 0;
}
