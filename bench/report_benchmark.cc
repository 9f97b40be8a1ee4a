// Micro-benchmark of the report writer: one reply of a large host, written into memory.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "echo/control_record.h"
#include "echo/echo_table.h"
#include "host/nodelist.h"
#include "platform/system/clock.h"
#include "report/bag_table.h"
#include "report/composition.h"
#include "testing/fixed_clock.h"
#include "testing/memory_file_system.h"
#include "text/line_writer.h"

namespace {

// The setup runs once before the timed loop, so an iteration measures opening, writing and closing
// one report; the nodelist and the clock are shared by all iterations.
void BM_WriteReport(benchmark::State& state) {
  const int echo_count = static_cast<int>(state.range(0));
  kovisk::test_support::MemoryFileSystem fs;
  // Only the own node is listed; the requester 207/015 used below has no line here.
  fs.AddFile("C:\\GT\\NODELIST.BBS",
             "370/500  Pittsburgh PA 1-412-555-0500    Kovisk Demo BBS...    Dana Whitfield\r\n");
  kovisk::host::HostSettings settings;
  settings.home_directory = "C:\\GT\\";
  settings.own_address = "370/500";

  std::vector<kovisk::echo::EchoEntry> echoes;
  std::vector<kovisk::echo::ControlRecord> control;
  char line[96];
  for (int i = 0; i < echo_count; ++i) {
    // Twenty echoes to a group, numbered from 1: i = 25 gives "E01/006 -> 370/5 370/6, Echo number
    // 25".
    std::snprintf(line, sizeof line, "E%02d/%03d -> 370/5 370/6, Echo number %d", i / 20,
                  i % 20 + 1, i);
    echoes.push_back(kovisk::echo::MakeEchoEntry(line));
    // Every third echo gets a record, so 197 echoes make 66 records.
    if (i % 3 == 0) {
      kovisk::echo::ControlRecord record;
      record.dest_net = 207;
      record.dest_node = 15;
      record.echo_group = static_cast<int16_t>(i / 20);
      record.echo_number = static_cast<int16_t>(i % 20 + 1);
      // As i is a multiple of 3 here, the days run from 2000 down to 1853, never past the 2000
      // given in the input below.
      record.day = static_cast<int16_t>(2000 - i % 150);
      control.push_back(record);
    }
  }
  // Net and node must match the records' destination above.
  const std::vector<kovisk::echo::ControlRecord> bag =
      kovisk::report::BuildBagTable(control, 207, 15);
  kovisk::test_support::FixedClock clock({2024, 3, 5, 14, 7, 9, 20});
  kovisk::host::Nodelist nodelist(fs, settings.home_directory);
  // Read once per run, as the scan does.
  const kovisk::report::ConferenceList conferences = kovisk::report::ReadConferences(echoes);
  const kovisk::report::ReportInput input{"207/015", "Max Wendt", {true, true},
                                          bag,       conferences, 2000};
  for (auto _ : state) {
    kovisk::text::LineWriter body(fs.OpenForWriting("C:\\GT\\REPORT"));
    kovisk::report::WriteReport(body, nodelist, settings, input, clock);
    // Closing inside the loop counts its cost in the timing.
    body.Close();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WriteReport)->Arg(197)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
