// The search benchmarks' database: NAME, STATE, PRICE and QTY for n records, as our files and CSV.
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "common/fieldtable.h"
#include "common/files.h"
#include "common/header.h"
#include "common/indexfile.h"

namespace tc {

constexpr const char* SEARCH_DB = "SEARCH";

// NAME C 20 (index 8), STATE C 2 (index 2), PRICE N 8.2, QTY N 4: 34 characters and the status
// byte, a LARGE index.
inline FIELDTABLE search_table() {
  return make_field_table({{"NAME", TYPE_C, 20, 8},
                           {"STATE", TYPE_C, 2, 2},
                           {"PRICE", TYPE_N, 8, 0, 2},
                           {"QTY", TYPE_N, 4}},
                          LARGEPTRSIZE);
}

inline std::string search_padded(std::string s, size_t n, bool right = false) {
  if (s.size() > n) s.resize(n);
  return right ? std::string(n - s.size(), ' ') + s : s + std::string(n - s.size(), ' ');
}

// Writes SEARCH.HDR, .DTA and .IDX into dir (the index in record order) and, with csv, the same
// records as search.csv (recno,name,state,price,qty; no quoting needed). The same starting value gives the
// same records.
inline void write_search_data(const std::string& dir, int64_t n, bool csv) {
  const FIELDTABLE ft = search_table();
  // Surnames that sound like SMITH in both the suite's sound code and the common soundex
  // (Smith, Smythe, Sneed, Smitt), among others that sound like neither.
  const char* surnames[] = {"Smith",  "Johnson", "Williams", "Brown",  "Jones",  "Garcia",
                            "Miller", "Davis",   "Lopez",    "Wilson", "Taylor", "Moore",
                            "Smythe", "Jackson", "Martin",   "Lee",    "Perez",  "White",
                            "Sneed",  "Harris",  "Clark",    "Lewis",  "Walker", "Smitt"};
  const char* given[] = {"Mary", "Robert", "Linda", "David", "Karen", "Paul", "Nancy", "Frank"};
  const char* states[] = {"NY", "CA", "TX", "FL", "IL", "PA", "OH", "GA", "NC", "MI"};
  std::mt19937 rng(1988);
  std::string data, index, text;
  data.reserve(static_cast<size_t>(n + 1) * static_cast<size_t>(ft.RECLEN));
  index.reserve(static_cast<size_t>(n) * static_cast<size_t>(ft.IDXENTRYLEN));
  if (csv) text.reserve(static_cast<size_t>(n) * 40);
  for (int64_t r = 1; r <= n; ++r) {
    const std::string name = std::string(surnames[rng() % std::size(surnames)]) + " " +
                             given[rng() % std::size(given)] + " " +
                             static_cast<char>('A' + rng() % 26);
    const std::string state = states[rng() % std::size(states)];
    char price[16];
    std::snprintf(price, sizeof price, "%.2f", static_cast<double>(rng() % 10000 + 1) / 100.0);
    const std::string qty = std::to_string(rng() % 20 + 1);
    std::string rec = search_padded(name, 20);
    rec.append(state).append(search_padded(price, 8, true)).append(search_padded(qty, 4, true));
    rec.push_back('\r');
    data += rec;
    index += build_key(ft, rec) + encode_pointer(static_cast<float>(r), ft.IDXPTRSIZE);
    if (csv)
      text.append(std::to_string(r))
          .append(",")
          .append(name)
          .append(",")
          .append(state)
          .append(",")
          .append(price)
          .append(",")
          .append(qty)
          .append("\n");
  }
  data += END_MARK;
  data.append(static_cast<size_t>(ft.RECLEN - 1), ' ');
  write_header(host_files(), dir + "/SEARCH.HDR", ft);
  write_file_atomic(host_files(), dir + "/SEARCH.DTA", data, "bench");
  write_file_atomic(host_files(), dir + "/SEARCH.IDX", index, "bench");
  if (csv) write_file_atomic(host_files(), dir + "/search.csv", text, "bench");
}

}  // namespace tc
