// The index sorter's core on a million 71-byte records, next to `LC_ALL=C sort` on the same keys.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/files.h"
#include "common/handover.h"
#include "common/indexfile.h"
#include "sort/rebuild.h"
#include "sort/reindex.h"
#include "sort/sort_order.h"

extern char** environ;

namespace tc {
namespace {

namespace fs = std::filesystem;

constexpr int64_t RECORDS = 1000000;
constexpr int NAME = 1, BIRTHDAY = 5, BALANCE = 6;

// NAME C 20 (index 8), STREET C 15, CITY C 12 (index 4), STATE C 2 (index 2), BIRTHDAY D,
// BALANCE N 10.2, AGE N 3 (index 3): 70 characters and the status byte, a LARGE index.
FIELDTABLE bench_table() {
  return make_field_table({{"NAME", TYPE_C, 20, 8},
                           {"STREET", TYPE_C, 15},
                           {"CITY", TYPE_C, 12, 4},
                           {"STATE", TYPE_C, 2, 2},
                           {"BIRTHDAY", TYPE_D, 8},
                           {"BALANCE", TYPE_N, 10, 0, 2},
                           {"AGE", TYPE_N, 3, 3}},
                          LARGEPTRSIZE);
}

std::string padded(std::string s, size_t n, bool right = false) {
  if (s.size() > n) s.resize(n);
  return right ? std::string(n - s.size(), ' ') + s : s + std::string(n - s.size(), ' ');
}

// A generated database in a directory of its own, made once for every benchmark of the run.
struct BenchDatabase {
  BenchDatabase() {
    dir = fs::temp_directory_path() / ("tc-bench-sort-" + std::to_string(getpid()));
    fs::create_directories(dir);
    ft = bench_table();
    const char* surnames[] = {"Smith",    "Johnson", "Williams",  "Brown",    "Jones",     "Garcia",
                              "Miller",   "Davis",   "Rodriguez", "Martinez", "Hernandez", "Lopez",
                              "Gonzalez", "Wilson",  "Anderson",  "Thomas",   "Taylor",    "Moore",
                              "Jackson",  "Martin",  "Lee",       "Perez",    "Thompson",  "White"};
    const char* given[] = {"James",   "Mary",  "Robert", "Patricia",  "John",    "Jennifer",
                           "Michael", "Linda", "David",  "Elizabeth", "William", "Barbara"};
    std::mt19937 rng(1988);
    std::string data;
    data.reserve(static_cast<size_t>(RECORDS + 1) * static_cast<size_t>(ft.RECLEN));
    std::string keys;  // the NAME sort keys with their record numbers, one line each
    for (int64_t r = 1; r <= RECORDS; ++r) {
      std::string name = std::string(surnames[rng() % std::size(surnames)]) + ", " +
                         given[rng() % std::size(given)] + " " +
                         static_cast<char>('A' + rng() % 26) + static_cast<char>('a' + rng() % 26);
      if (rng() % 100 == 0) name[0] = '~';  // one record in a hundred is deleted
      char date[16], balance[16];
      std::snprintf(date, sizeof date, "%02u-%02u-%02u", static_cast<unsigned>(rng() % 12 + 1),
                    static_cast<unsigned>(rng() % 28 + 1), static_cast<unsigned>(rng() % 100));
      std::snprintf(balance, sizeof balance, "%.2f",
                    static_cast<double>(static_cast<int>(rng() % 2000000) - 500000) / 100.0);
      std::string rec = padded(name, 20) + padded(std::to_string(rng() % 9999) + " Main St", 15) +
                        padded("Springfield", 12) + "IL" + date + padded(balance, 10, true) +
                        padded(std::to_string(rng() % 100), 3, true) + "\r";
      if (name[0] != '~')
        keys +=
            sort_key(TYPE_C, std::string_view(rec).substr(0, 20)) + " " + std::to_string(r) + "\n";
      data += rec;
    }
    data += "\\" + std::string(static_cast<size_t>(ft.RECLEN - 1), ' ');
    write_file_atomic(host_files(), (dir / "BENCH.DTA").string(), data, "bench");
    write_file_atomic(host_files(), (dir / "KEYS.TXT").string(), keys, "bench");
  }
  ~BenchDatabase() { fs::remove_all(dir); }

  fs::path dir;
  FIELDTABLE ft;
};

BenchDatabase& database() {
  static BenchDatabase db;
  return db;
}

// Read, key, sort and lay out the whole index in memory: the sorter's core.
void BM_SortedIndex(benchmark::State& state) {
  BenchDatabase& db = database();
  const SortChoice choice{static_cast<int>(state.range(0)), true};
  auto data = host_files().open((db.dir / "BENCH.DTA").string(), OpenMode::Read);
  size_t bytes = 0;
  for (auto _ : state) {
    const std::string index = sorted_index(*data, db.ft, RECORDS, '~', choice);
    bytes = index.size();
    benchmark::DoNotOptimize(index.data());
  }
  state.counters["records"] = static_cast<double>(RECORDS);
  state.counters["index_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SortedIndex)
    ->ArgName("field")
    ->Arg(NAME)
    ->Arg(BALANCE)
    ->Arg(BIRTHDAY)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The whole sort on disk: count, core, and the synced replacement of the index and .SRT line.
void BM_Reindex(benchmark::State& state) {
  BenchDatabase& db = database();
  HANDOVER h;
  h.FT = db.ft;
  h.DELMARK = '~';
  h.DRIVES = {"C=" + db.dir.string()};
  h.DATAPATH = "C:";
  h.DBNAME = "BENCH";
  rebuild_file_names(h);
  for (auto _ : state) reindex(host_files(), h, {NAME, true});
  state.counters["records"] = h.RECCOUNT;
}
BENCHMARK(BM_Reindex)->Unit(benchmark::kMillisecond)->UseRealTime();

// `LC_ALL=C sort` on a text file of the same NAME keys, each followed by its record number.
void BM_GnuSortSameKeys(benchmark::State& state) {
  BenchDatabase& db = database();
  const std::string in = (db.dir / "KEYS.TXT").string();
  const std::string out = (db.dir / "KEYS.SORTED").string();
  const std::string parallel = "--parallel=" + std::to_string(state.range(0));
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e)
    if (std::string(*e).rfind("LC_", 0) != 0 && std::string(*e).rfind("LANG", 0) != 0)
      env.emplace_back(*e);
  env.emplace_back("LC_ALL=C");
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = {"sort", parallel, "-o", out, in};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  double cpu_seconds = 0;
  for (auto _ : state) {
    pid_t pid = 0;
    if (posix_spawnp(&pid, "sort", nullptr, nullptr, argv.data(), envp.data()) != 0)
      throw std::runtime_error("sort could not be started");
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("sort failed");
    cpu_seconds += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  }
  state.counters["lines"] = static_cast<double>(RECORDS);
  // The benchmark's own CPU column is this process's; sort's processor time is the child's.
  state.counters["sort_cpu_ms"] = 1000 * cpu_seconds / static_cast<double>(state.iterations());
}
BENCHMARK(BM_GnuSortSameKeys)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace tc
