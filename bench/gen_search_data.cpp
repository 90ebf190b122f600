// Writes the search benchmarks' database into a directory: gen_search_data DIR [RECORDS].
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "bench/search_data.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fputs("usage: gen_search_data DIR [RECORDS]\n", stderr);
    return 2;
  }
  const long long n = argc == 3 ? std::atoll(argv[2]) : 1000000;
  try {
    tc::write_search_data(argv[1], n, true);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "gen_search_data: %s\n", e.what());
    return 1;
  }
  return 0;
}
