// The search benchmarks' database: NAME, STATE, PRICE and QTY with CITY, ZIP and PHONE beside
// them for n records, as our files and CSV, its index in record order or sorted on NAME.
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
#include "sort/rebuild.h"

namespace tc {

constexpr const char* SEARCH_DB = "SEARCH";

// The order of the index the benchmarks walk: as the records were added, or as tc-sort leaves
// it after a sort on NAME ascending (the first thing most users do).
enum class IndexOrder { Records = 0, SortedOnName = 1 };

inline const char* index_order_name(IndexOrder order) {
  return order == IndexOrder::Records ? "record order" : "sorted on NAME";
}

// NAME C 20 (index 8), STATE C 2 (index 2), PRICE N 8.2, QTY N 4, CITY C 17, ZIP C 5, PHONE C 14:
// 70 characters and the record's end, 71 bytes as in the users' files; a LARGE index.
inline FIELDTABLE search_table() {
  return make_field_table({{"NAME", TYPE_C, 20, 8},
                           {"STATE", TYPE_C, 2, 2},
                           {"PRICE", TYPE_N, 8, 0, 2},
                           {"QTY", TYPE_N, 4},
                           {"CITY", TYPE_C, 17},
                           {"ZIP", TYPE_C, 5},
                           {"PHONE", TYPE_C, 14}},
                          LARGEPTRSIZE);
}

inline std::string search_padded(std::string s, size_t n, bool right = false) {
  if (s.size() > n) s.resize(n);
  return right ? std::string(n - s.size(), ' ') + s : s + std::string(n - s.size(), ' ');
}

// Writes SEARCH.HDR, .DTA and .IDX into dir and, with csv, the same records as search.csv
// (recno,name,state,price,qty,city,zip,phone; no quoting needed). A sorted index is the one
// tc-sort writes for NAME ascending, with its .SRT line. The same starting value gives the same
// records.
inline void write_search_data(const std::string& dir, int64_t n, bool csv,
                              IndexOrder order = IndexOrder::Records) {
  const FIELDTABLE ft = search_table();
  // Surnames that sound like SMITH in both the suite's sound code and the common soundex
  // (Smith, Smythe, Sneed, Smitt), among others that sound like neither.
  const char* surnames[] = {"Smith",  "Johnson", "Williams", "Brown",  "Jones",  "Garcia",
                            "Miller", "Davis",   "Lopez",    "Wilson", "Taylor", "Moore",
                            "Smythe", "Jackson", "Martin",   "Lee",    "Perez",  "White",
                            "Sneed",  "Harris",  "Clark",    "Lewis",  "Walker", "Smitt"};
  const char* given[] = {"Mary", "Robert", "Linda", "David", "Karen", "Paul", "Nancy", "Frank"};
  const char* states[] = {"NY", "CA", "TX", "FL", "IL", "PA", "OH", "GA", "NC", "MI"};
  const char* cities[] = {"Springfield", "Riverside",  "Franklin",  "Greenville",
                          "Bristol",     "Clinton",    "Fairview",  "Salem",
                          "Madison",     "Georgetown", "Arlington", "Ashland",
                          "Dover",       "Oxford",     "Jackson",   "Burlington"};
  std::mt19937 rng(1988);
  // The columns no criterion reads come from a generator of their own, so the criteria's answers
  // stay those of the narrower record.
  std::mt19937 extra(2024);
  std::string data, index, text;
  data.reserve(static_cast<size_t>(n + 1) * static_cast<size_t>(ft.RECLEN));
  if (order == IndexOrder::Records)
    index.reserve(static_cast<size_t>(n) * static_cast<size_t>(ft.IDXENTRYLEN));
  if (csv) text.reserve(static_cast<size_t>(n) * 80);
  for (int64_t r = 1; r <= n; ++r) {
    const std::string name = std::string(surnames[rng() % std::size(surnames)]) + " " +
                             given[rng() % std::size(given)] + " " +
                             static_cast<char>('A' + rng() % 26);
    const std::string state = states[rng() % std::size(states)];
    char price[16];
    std::snprintf(price, sizeof price, "%.2f", static_cast<double>(rng() % 10000 + 1) / 100.0);
    const std::string qty = std::to_string(rng() % 20 + 1);
    const std::string city = cities[extra() % std::size(cities)];
    char zip[8], phone[16];
    std::snprintf(zip, sizeof zip, "%05u", static_cast<unsigned>(extra() % 100000));
    std::snprintf(phone, sizeof phone, "(%03u) 555-%04u",
                  static_cast<unsigned>(200 + extra() % 800),
                  static_cast<unsigned>(extra() % 10000));
    std::string rec = search_padded(name, 20);
    rec.append(state).append(search_padded(price, 8, true)).append(search_padded(qty, 4, true));
    rec.append(search_padded(city, 17)).append(zip).append(phone);
    rec.push_back('\r');
    data += rec;
    if (order == IndexOrder::Records)
      index += build_key(ft, rec) + encode_pointer(static_cast<float>(r), ft.IDXPTRSIZE);
    if (csv) {
      text.append(std::to_string(r)).append(",").append(name).append(",").append(state);
      text.append(",").append(price).append(",").append(qty).append(",").append(city);
      text.append(",").append(zip).append(",").append(phone).append("\n");
    }
  }
  data += END_MARK;
  data.append(static_cast<size_t>(ft.RECLEN - 1), ' ');
  write_header(host_files(), dir + "/SEARCH.HDR", ft);
  write_file_atomic(host_files(), dir + "/SEARCH.DTA", data, "bench");
  if (order == IndexOrder::SortedOnName) {
    data = std::string();
    auto dta = host_files().open(dir + "/SEARCH.DTA", OpenMode::Read);
    index = sorted_index(*dta, ft, n, '~', SortChoice{1, true});
    write_file_atomic(host_files(), dir + "/SEARCH.SRT", format_sort_state({1, 1}), "bench");
  }
  write_file_atomic(host_files(), dir + "/SEARCH.IDX", index, "bench");
  if (csv) write_file_atomic(host_files(), dir + "/search.csv", text, "bench");
}

}  // namespace tc
