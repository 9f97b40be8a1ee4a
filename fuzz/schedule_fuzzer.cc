// The event schedule SCHEDULE.BBS: the own net and node, and the BBS name shown with them.

#include <string>

#include "fuzz/fuzz_support.h"
#include "host/discovery.h"
#include "testing/memory_file_system.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kovisk;
  test_support::MemoryFileSystem fs;
  const std::string input(fuzz::AsText(data, size));
  fs.AddFile("C:\\GT\\SCHEDULE.BBS", input);
  fuzz::AllowFailure([&] {
    const host::ScheduleAddress address = host::FindScheduleAddress(fs, "C:\\GT\\");
    fuzz::Check(!address.net || address.net->size() < size, "the net is a part of a line");
    fuzz::Check(!address.node || address.node->size() < size, "the node is a part of a line");
  });
  host::ConsoleBbsName(input);
  return 0;
}
