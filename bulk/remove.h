// Search and delete: the selected records deleted as the browse deletes one, so that its
// undelete and "Undo the last change" both bring them back.
#pragma once

#include <cstdint>

#include "bulk/changes.h"
#include "common/datafile.h"

namespace tc {

// DELMARK over field 1's first character, which the status byte keeps; the entry keeps its key
// and its pointer turns negative.
class Deletion : public RecordChange {
 public:
  Deletion(int16_t DELMARK, bool has_field1) : delmark_(DELMARK), has_field1_(has_field1) {}
  bool make(int64_t n, std::string_view old_record, std::string& new_record,
            std::string& why) override;
  bool rebuilds_key() const override { return false; }

 private:
  int16_t delmark_;
  bool has_field1_;
};

// The browse's undelete without its edit: field 1's first character back from the status byte,
// the status byte CR, and the entry's key and positive pointer rebuilt as a save writes them. A
// record not deleted is left as it is.
class Undeletion : public RecordChange {
 public:
  // dta's buffer is where the record is undeleted, by the browse's own code.
  Undeletion(DataFile& dta, int16_t DELMARK) : dta_(dta), delmark_(DELMARK) {}
  bool make(int64_t n, std::string_view old_record, std::string& new_record,
            std::string& why) override;
  bool rebuilds_key() const override { return true; }

 private:
  DataFile& dta_;
  int16_t delmark_;
};

}  // namespace tc
