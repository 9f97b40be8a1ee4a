// The event schedule SCHEDULE.BBS: the own net and node, and the BBS name shown with them.

#include <optional>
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
    std::optional<std::string> net = host::FindScheduleValue(fs, "C:\\GT\\", "NET=");
    std::optional<std::string> node = host::FindScheduleValue(fs, "C:\\GT\\", "NODE=");
    fuzz::Check(!net || net->size() < size, "the net is a part of a line");
    fuzz::Check(!node || node->size() < size, "the node is a part of a line");
  });
  host::ConsoleBbsName(input);
  return 0;
}
