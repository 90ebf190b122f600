// The record cursor: which record TC-MAIN's record screens are on and what is known of its entry.
#pragma once

#include <cstdint>
#include <string>

#include "common/indexfile.h"

namespace tc {

// It lives in MainState as `cursor`; the browse, the find screens, Quick Scan, the record screen
// and the quick label all read and move this one.
struct RecordCursor {
  int64_t record = 0;        // the record in the data file's buffer; 0 for none
  int64_t entry = 1;         // the index entry of the record (searched for when !entry_known)
  bool entry_known = false;  // false while the record was reached by its number alone
  bool entry_live = false;   // the entry's pointer names a live record (neither 0 nor negative)
  bool deleted = false;      // the record is shown as deleted

  // Entry e, whose pointer was read as in ie: the record it names.
  void to_entry(int64_t e, const IndexEntry& ie) {
    entry = e;
    entry_known = true;
    entry_live = !ie.deleted();
    record = ie.record();
  }
  // Record n, reached by its number: its entry is looked for only when a change needs it.
  void to_record(int64_t n) {
    record = n;
    entry_known = false;
  }
  // The entry of the record when it was reached by its number; false when the index has none.
  bool find_entry(IndexFile& idx, float RECCOUNT);
  // The pointer of the known entry read again, after a change may have written it.
  void reread_entry(IndexFile& idx) { entry_live = !idx.read_entry(entry).deleted(); }

  // The entry is known and holds no live record.
  bool entry_deleted() const { return entry_known && !entry_live; }
  // The entry's pointer as the criteria see it: the record's number, negative (or 0) when the
  // entry holds no live record.
  double pointer() const { return entry_live ? record : -record; }
  // The record number in digits, as the screens, the clip and the quick label give it.
  std::string number_text() const { return std::to_string(record); }
};

}  // namespace tc
