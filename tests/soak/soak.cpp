// Soak run of the update engine against the fault-injecting server: many update runs in a
// seeded random order of faults on one installation that carries over from run to run, so
// every run also starts from whatever the runs before it left (half-unpacked games, kept error
// pages, missing manifests).
//
// After each run: the status must be the one the worker's failure rules give for the fault,
// the install tree must be the old one or exactly the new one as the rules allow, and no file
// may appear outside the install folder. After a successful run the installed manifest is set
// back to version 7 (the server only has the version 8 package), so the next run updates again.
//
// Usage: vorbek_soak [runs=500] [seed=20261215]. Prints one line per fault case with its count
// and the totals; exit status 0 when every run held.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>

#include "tests/support/fault_cases.h"

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 500;
  const unsigned seed = argc > 2 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)) : 20261215u;
  if (runs <= 0 || runs > 100000) {
    std::fprintf(stderr, "usage: vorbek_soak [runs 1..100000] [seed]\n");
    return 2;
  }

  FaultServer server;
  if (server.port() == 0) {
    std::fprintf(stderr, "cannot listen on 127.0.0.1\n");
    return 1;
  }
  FaultSandbox box;
  box.WriteSettings(server.Url("/version.xml"), server.Url("/pkg/%d.7z"));
  box.Install(fault::OldGame());
  const std::string install = "games/Vorbek/";

  const std::vector<fault::Expectation>& table = fault::Expectations();
  std::mt19937 random(seed);
  std::uniform_int_distribution<size_t> pick(0, table.size() - 1);
  std::map<std::string, int> ran, failed;
  std::map<int32_t, int> statuses;
  int failures = 0;

  for (int i = 0; i < runs; ++i) {
    const fault::Expectation& e = table[pick(random)];
    const std::string name = fault::CaseName(e);
    if (!fault::RouteCase(server, e, box.root() + "/scratch")) return 1;
    server.ClearCounters();
    const TreeSnapshot before = box.Snapshot();
    const int32_t status = RunUpdate(box.machine());
    std::string problems = fault::CheckRunFiles(e, before, box.Snapshot(), install);
    if (status != e.status) {
      problems += "status " + std::to_string(status) + ", expected " + std::to_string(e.status) + "\n";
    }
    if (server.Connections() != static_cast<int>(server.Requests().size())) {
      problems += "a connection without an HTTP request (another protocol was followed)\n";
    }
    ++ran[name];
    ++statuses[status];
    if (!problems.empty()) {
      ++failures;
      ++failed[name];
      std::fprintf(stderr, "run %d (%s):\n%s", i, name.c_str(), problems.c_str());
    }
    if (status == UPDATE_OK) WriteHostFile(box.InstallHost("version.xml"), ManifestText(7));
  }

  std::printf("soak: %d runs, seed %u, %d failed\n", runs, seed, failures);
  for (const auto& [name, count] : ran) {
    std::printf("  %-34s %4d runs  %d failed\n", name.c_str(), count, failed.count(name) ? failed[name] : 0);
  }
  for (const auto& [status, count] : statuses) std::printf("  status %6d: %d runs\n", status, count);
  return failures == 0 ? 0 : 1;
}
