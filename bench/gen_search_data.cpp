// Writes the search benchmarks' database into a directory:
// gen_search_data [--sorted] DIR [RECORDS]; --sorted leaves the index as tc-sort does on NAME.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "bench/search_data.h"

int main(int argc, char** argv) {
  tc::IndexOrder order = tc::IndexOrder::Records;
  if (argc > 1 && std::strcmp(argv[1], "--sorted") == 0) {
    order = tc::IndexOrder::SortedOnName;
    --argc;
    ++argv;
  }
  if (argc < 2 || argc > 3) {
    std::fputs("usage: gen_search_data [--sorted] DIR [RECORDS]\n", stderr);
    return 2;
  }
  const long long n = argc == 3 ? std::atoll(argv[2]) : 1000000;
  try {
    tc::write_search_data(argv[1], n, true, order);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "gen_search_data: %s\n", e.what());
    return 1;
  }
  return 0;
}
