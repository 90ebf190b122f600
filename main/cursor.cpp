// The record cursor's look-up of the entry of a record reached by its number.
#include "main/cursor.h"

namespace tc {

bool RecordCursor::find_entry(IndexFile& idx, float RECCOUNT) {
  if (entry_known) return true;
  const int64_t e = idx.find_entry(record, RECCOUNT);
  if (e == 0) return false;
  entry = e;
  entry_known = true;
  return true;
}

}  // namespace tc
