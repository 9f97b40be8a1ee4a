// The control file GCONSOL.CTL: loading its records and picking one node's bag table.

#include <string>
#include <vector>

#include "echo/control_record.h"
#include "echo/control_table.h"
#include "fuzz/fuzz_support.h"
#include "platform/console/console.h"
#include "report/bag_table.h"
#include "testing/capturing_output.h"
#include "testing/memory_file_system.h"

// Loads the input as an in-memory control file, compares the records with the raw bytes and builds
// one bag table from them. A platform::Failure ends the lambda quietly, while a broken property
// aborts the process.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kovisk;
  const std::string input(fuzz::AsText(data, size));
  test_support::MemoryFileSystem fs;
  fs.AddFile("C:\\MAILOUT\\GCONSOL.CTL", input);
  test_support::CapturingTerminal terminal;
  platform::Console console(terminal, platform::Colours::kOff);
  fuzz::AllowFailure([&] {
    std::vector<echo::ControlRecord> control = echo::LoadControlTable(fs, console);
    // The division rounds down, so a partial record at the end must not be loaded.
    fuzz::Check(control.size() == size / echo::ControlRecord::kSize,
                "every whole record is loaded");
    for (size_t i = 0; i < control.size(); ++i) {
      fuzz::Check(control[i].Encode() ==
                      input.substr(i * echo::ControlRecord::kSize, echo::ControlRecord::kSize),
                  "a record encodes back to its bytes");
    }
    // front() needs at least one record. The casts keep the low 16 bits, so a net of -1 would be
    // passed as 65535.
    if (!control.empty()) {
      const echo::ControlRecord& first = control.front();
      std::vector<echo::ControlRecord> bag = report::BuildBagTable(
          control, static_cast<uint16_t>(first.dest_net), static_cast<uint16_t>(first.dest_node));
      fuzz::Check(bag.size() <= control.size(), "a bag table is a part of the control table");
    }
  });
  // Stands outside the lambda, so it also runs after a failed load.
  fuzz::Check(fs.Contents("C:\\MAILOUT\\GCONSOL.CTL") == input, "the control file is only read");
  return 0;
}
