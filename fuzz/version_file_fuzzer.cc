// The version file MM.CNF: finding the "gc=" line and reading the version from it.

#include <optional>
#include <string>

#include "fuzz/fuzz_support.h"
#include "host/discovery.h"
#include "testing/memory_file_system.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kovisk;
  test_support::MemoryFileSystem fs;
  fs.AddFile("C:\\GT\\MM\\MM.CNF", std::string(fuzz::AsText(data, size)));
  fuzz::AllowFailure([&] {
    std::optional<std::string> text = host::ReadVersionText(fs, "C:\\GT\\");
    if (!text) return;
    fuzz::Check(text->size() <= 2, "the version text holds at most two characters");
    host::ParseHostVersion(*text);
  });
  return 0;
}
