// The sorter's core: a whole new index built from the data file and ordered by one field.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "common/fieldtable.h"
#include "common/files.h"

namespace tc {

struct SortChoice {
  int field = 1;  // 1..NFIELDS
  bool ascending = true;
};

// Called every so often while records are read: records done so far and the total.
using Progress = std::function<void(int64_t done, int64_t total)>;

// The bytes of a complete index for records 1..reccount of the data file: one entry per record,
// its key parts built from the record and its number as pointer (negative when the record is
// deleted), SMALL or LARGE by IDXPTRSIZE. Live entries come first, ordered by the chosen field's
// sort key (sort/sort_order.h), falling for a descending sort; equal keys keep record order;
// deleted entries follow in record order. Records are read in large sequential blocks; bytes the
// file lacks read as blanks.
// TcError: the read's number with OP_RECORD_READ; ERR_OVERFLOW with OP_INDEX_POINTER when
// reccount is more than the pointers hold (SMALL 32767, LARGE RECORDNUMBERMAX).
// std::invalid_argument for a field outside 1..NFIELDS.
std::string sorted_index(File& data, const FIELDTABLE& ft, int64_t reccount, int16_t DELMARK,
                         const SortChoice& choice, const Progress& progress = {});

}  // namespace tc
