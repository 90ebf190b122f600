// Search and replace: one field of every selected record given a new value, checked and
// formatted for the field's type as record entry does, the record's formula fields computed
// again as changing a record does.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "bulk/changes.h"
#include "common/datetime.h"
#include "exchange/values.h"

namespace tc {

struct HANDOVER;

enum class ReplaceHow {
  Whole,    // the value becomes `value`
  Within,   // every occurrence of `value`, in any case, becomes `with`
  Formula,  // the value becomes the result of the formula `value`
};

struct ReplaceRequest {
  std::string criteria;  // as the find takes them; empty or ALL: every live record
  std::string field;     // the field to change, by number or name
  ReplaceHow how = ReplaceHow::Whole;
  std::string value;
  std::string with;
  // Decimal comma and date order of typed values; the session's mask characters, deletion mark
  // and blank zeros (take_settings).
  ImportOptions options;
};

// The field a request names, by number or by name (case and blanks ignored); 0 for none.
int find_field(const FIELDTABLE& ft, std::string_view field);

// The change of one record that a request asks for. BulkFailure when the field is missing or
// computed, the text to look for is empty, or the formula does not compile.
class Replacement : public RecordChange {
 public:
  Replacement(const HANDOVER& h, const ReplaceRequest& r, DateTime now);
  ~Replacement() override;
  bool make(int64_t n, std::string_view old_record, std::string& new_record,
            std::string& why) override;
  bool rebuilds_key() const override { return true; }

 private:
  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace tc
