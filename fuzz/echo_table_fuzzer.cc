// The routing file's MESSAGE DISTRIBUTION section: loading and sorting the echo table.

#include <algorithm>
#include <string>
#include <vector>

#include "echo/echo_table.h"
#include "fuzz/fuzz_support.h"
#include "platform/console/console.h"
#include "platform/system/clock.h"
#include "testing/capturing_output.h"
#include "testing/fixed_clock.h"
#include "testing/memory_file_system.h"

// Feeds the input to the echo table loader as an in-memory routing file, then compares the
// program's own sort with std::sort. A platform::Failure in either step ends the lambda without a
// finding; a broken property aborts.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kovisk;
  test_support::MemoryFileSystem fs;
  fs.AddFile("C:\\GT\\ROUTING.BBS", std::string(fuzz::AsText(data, size)));
  host::HostSettings settings;
  settings.home_directory = "C:\\GT\\";
  settings.routing_file_name = "ROUTING.BBS";
  test_support::CapturingTerminal terminal;
  platform::Console console(terminal, platform::Colours::kOff);
  test_support::FixedClock clock;
  fuzz::AllowFailure([&] {
    std::vector<echo::EchoEntry> echoes = echo::LoadEchoTable(fs, console, settings);
    for (const echo::EchoEntry& entry : echoes) {
      fuzz::Check(entry.size() >= echo::kEchoEntryLength, "an echo entry is padded to 55 bytes");
    }
    // Copied before SortEchoTable reorders echoes in place. Comparing whole vectors also catches
    // an entry that the sort lost, doubled or altered, which a check of neighbouring pairs could
    // miss.
    std::vector<echo::EchoEntry> expected = echoes;
    std::sort(expected.begin(), expected.end());
    echo::SortEchoTable(echoes, console, clock);
    fuzz::Check(echoes == expected, "the echo table is sorted in byte order");
  });
  return 0;
}
