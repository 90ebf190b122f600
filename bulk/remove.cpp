// Search and delete: a record deleted in its buffer as DataFile::delete_record does it.
#include "bulk/remove.h"

#include "common/datafile.h"

namespace tc {

bool Deletion::make(int64_t, std::string_view old_record, std::string& new_record, std::string&) {
  new_record.assign(old_record);
  if (!has_field1_ || new_record.empty()) return true;
  const char first = new_record.front();
  if (first == static_cast<char>(delmark_) || first == TILDE_MARK) return true;
  // Field 1 starts the record; the status byte closes it.
  new_record.back() = first;
  new_record.front() = static_cast<char>(delmark_);
  return true;
}

bool Undeletion::make(int64_t, std::string_view old_record, std::string& new_record, std::string&) {
  dta_.set_record(old_record);
  if (dta_.is_deleted(delmark_)) dta_.undelete_buffer(delmark_);
  new_record.assign(dta_.record());
  return true;
}

}  // namespace tc
