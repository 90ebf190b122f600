// The recalculation benchmarks' database SHOP: NAME, PRICE, QTY and TOTAL = PRICE TIMES QTY for n
// records, its index in record order or sorted on NAME as tc-sort leaves it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "bench/search_data.h"
#include "common/fieldtable.h"
#include "common/handover.h"
#include "common/files.h"
#include "common/header.h"
#include "common/indexfile.h"
#include "sort/rebuild.h"

namespace tc {

constexpr const char* SHOP_DB = "SHOP";

// NAME C 20 (key 4), PRICE N 8.2, QTY N 5, TOTAL = PRICE TIMES QTY (F 10.2), LARGE index.
inline FIELDTABLE shop_table() {
  return make_field_table({{"NAME", TYPE_C, 20, 4},
                           {"PRICE", TYPE_N, 8, 0, 2},
                           {"QTY", TYPE_N, 5},
                           {"TOTAL", TYPE_F, 10, 0, 2, "PRICE TIMES QTY"}},
                          LARGEPTRSIZE);
}

// Record r of SHOP, as bench/compare-recalc.sh builds the same rows for the other tools:
// NAME ITEM and eight digits of r x 7919 mod 10000019 (distinct, and in no order, so that a
// sort on NAME shuffles the index), price = (r x 37 mod 100000 + 1) / 100 (never zero, which a
// recalculation would rewrite), qty = r mod 50 + 1, TOTAL blank until recalculated. With names
// above 0 the eight digits are taken mod names, so that names repeat (the duplicates benchmark).
inline std::string shop_record(int64_t r, int64_t names = 0) {
  const long long cents = r * 37 % 100000 + 1;
  const long long item = r * 7919 % 10000019;
  char line[64];
  std::snprintf(line, sizeof line, "ITEM%08lld        %5lld.%02lld%5lld          \r",
                names > 0 ? item % names : item, cents / 100, cents % 100,
                static_cast<long long>(r % 50 + 1));
  return line;
}

// Writes SHOP.HDR, .DTA and .IDX (and .SRT when sorted) into dir; names as shop_record takes it.
inline void write_shop_data(const std::string& dir, int64_t n, IndexOrder order,
                            int64_t names = 0) {
  const FIELDTABLE ft = shop_table();
  std::string data, index;
  data.reserve(static_cast<size_t>(n + 1) * static_cast<size_t>(ft.RECLEN));
  for (int64_t r = 1; r <= n; ++r) {
    const std::string rec = shop_record(r, names);
    data += rec;
    if (order == IndexOrder::Records)
      index += build_key(ft, rec) + encode_pointer(static_cast<float>(r), ft.IDXPTRSIZE);
  }
  data += END_MARK;
  data.append(static_cast<size_t>(ft.RECLEN - 2), ' ').append("\r");
  write_header(host_files(), dir + "/SHOP.HDR", ft);
  write_file_atomic(host_files(), dir + "/SHOP.DTA", data, "bench");
  if (order == IndexOrder::SortedOnName) {
    data = std::string();
    auto dta = host_files().open(dir + "/SHOP.DTA", OpenMode::Read);
    index = sorted_index(*dta, ft, n, '~', SortChoice{1, true});
    write_file_atomic(host_files(), dir + "/SHOP.SRT", format_sort_state({1, 1}), "bench");
  }
  write_file_atomic(host_files(), dir + "/SHOP.IDX", index, "bench");
}

// TC-MAIN's hand-over with the SHOP database in dir open as drive C:, its records counted.
inline void open_shop(HANDOVER& h, const std::string& dir, int64_t reccount) {
  h.FT = shop_table();
  h.DRIVES = {"C=" + dir};
  h.CURDRIVE = "C";
  h.DATAPATH = "C:";
  h.DBNAME = SHOP_DB;
  h.DELMARK = '~';
  h.MENUCOLOR = 0x1F;
  h.FRAMECOLOR = 0x1B;
  rebuild_file_names(h);
  h.RECCOUNT = static_cast<float>(reccount);
  h.DBOPEN = true;
}

}  // namespace tc
