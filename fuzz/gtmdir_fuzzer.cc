// The message directory list GTMDIR.BBS: finding the netmail directory.

#include <optional>
#include <string>

#include "fuzz/fuzz_support.h"
#include "host/discovery.h"
#include "testing/memory_file_system.h"

// The input is searched as the directory list; finding no directory, or ending in a Failure, is
// accepted.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kovisk;
  test_support::MemoryFileSystem fs;
  fs.AddFile("C:\\GT\\GTMDIR.BBS", std::string(fuzz::AsText(data, size)));
  fuzz::AllowFailure([&] {
    std::optional<std::string> directory = host::FindNetmailDirectory(fs, "C:\\GT\\");
    if (!directory) return;
    // The empty test comes first because back() on an empty string is undefined.
    fuzz::Check(!directory->empty() && directory->back() == '\\',
                "the netmail directory ends with a backslash");
  });
  return 0;
}
