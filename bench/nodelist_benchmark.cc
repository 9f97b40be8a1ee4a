// Micro-benchmarks of the nodelist: the lookups of a large run and of a run of one request.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/nodelist.h"
#include "testing/memory_file_system.h"

namespace {

constexpr char kHome[] = "C:\\GT\\";

// A nodelist of `nodes` lines in the host's format, nets of 250 nodes from net 100 up.
std::string MakeNodelist(int nodes) {
  std::string bytes = "; NODELIST.BBS\r\n";
  char line[128];
  for (int i = 0; i < nodes; ++i) {
    std::snprintf(line, sizeof line, "%-9s%-30s%-21s %s\r\n",
                  (std::to_string(100 + i / 250) + "/" + std::to_string(i % 250) + " ").c_str(),
                  "Pittsburgh PA 1-412-555-0100", "Some Board Online", "Ann Sysop (1:2400)");
    bytes += line;
  }
  return bytes;
}

// Requester addresses, zero-filled as the scan writes them, spread over the list.
std::vector<std::string> Requesters(int nodes, int count) {
  std::vector<std::string> addresses;
  char address[16];
  for (int i = 0; i < count; ++i) {
    int n = static_cast<int>((static_cast<long long>(i) * 7919) % nodes);
    std::snprintf(address, sizeof address, "%03d/%03d", 100 + n / 250, n % 250);
    addresses.push_back(address);
  }
  return addresses;
}

// A run's lookups: every requester and the own node once per reply, through one nodelist.
void BM_RunOfLookups(benchmark::State& state) {
  const int nodes = static_cast<int>(state.range(0));
  const int requests = static_cast<int>(state.range(1));
  kovisk::test_support::MemoryFileSystem fs;
  fs.AddFile("C:\\GT\\NODELIST.BBS", MakeNodelist(nodes));
  const std::vector<std::string> requesters = Requesters(nodes, requests);
  for (auto _ : state) {
    kovisk::host::Nodelist nodelist(fs, kHome);
    for (const std::string& address : requesters) {
      benchmark::DoNotOptimize(nodelist.Lookup(address));
      benchmark::DoNotOptimize(nodelist.Lookup("370/500"));
    }
  }
  state.SetItemsProcessed(state.iterations() * requests);
}
BENCHMARK(BM_RunOfLookups)
    ->Args({33699, 10})
    ->Args({33699, 100})
    ->Args({33699, 1000})
    ->Args({67398, 1000})
    ->Unit(benchmark::kMillisecond);

// The lookups of a run of one request: the own node at start-up, then one requester whose
// zero-filled form is not listed, which takes the pass to the end.
void BM_OneRequestRun(benchmark::State& state) {
  const int nodes = static_cast<int>(state.range(0));
  kovisk::test_support::MemoryFileSystem fs;
  fs.AddFile("C:\\GT\\NODELIST.BBS", MakeNodelist(nodes));
  const std::vector<std::string> requesters = Requesters(nodes, 64);
  size_t next = 0;
  for (auto _ : state) {
    kovisk::host::Nodelist nodelist(fs, kHome);
    benchmark::DoNotOptimize(nodelist.Lookup("370/500"));
    benchmark::DoNotOptimize(nodelist.Lookup(requesters[next]));
    next = (next + 1) % requesters.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OneRequestRun)->Arg(33699)->Arg(67398)->Unit(benchmark::kMillisecond);

}  // namespace
