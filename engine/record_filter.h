// The record filter every walk over an index shares: criteria compiled once, each index entry
// screened on its key, and the record judged where the key cannot tell.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/datetime.h"
#include "common/fieldtable.h"
#include "engine/compiler.h"
#include "engine/evaluator.h"
#include "engine/prescreen.h"

namespace tc {

// What the filter says of an index entry or a record.
enum class Verdict : uint8_t {
  No,          // it does not match
  Yes,         // it matches
  ReadRecord,  // the entry cannot tell: give the filter the record
  Invalid,     // the criteria cannot be judged on this record (message()); the walk ends
};

// One filter per walk (a walk side by side with others takes a copy). Once its texts have grown
// to their size it does not allocate per entry or record.
class RecordFilter {
 public:
  // Every record that is not deleted matches. A record is deleted when field 1 begins with "~"
  // or with delmark (TC-MAIN's DELMARK; the other programs test "~" alone).
  void select_all(const FIELDTABLE& ft, int16_t delmark = '~');
  // Criteria compiled in the find contexts, kept while the text and the table stay the same;
  // false, with message(), when they do not compile. now is the clock's reading for the walk.
  bool select(std::string_view criteria, const FIELDTABLE& ft, const DateTime& now,
              int16_t delmark = '~');
  // The check made when criteria are entered, after select: evaluated once on a blank record.
  // False, with message(), when they are refused; a computation that fails on the blank values
  // (a division by an empty field) does not refuse them.
  bool blank_accepted();

  // The first evaluation of a new search, on the key and pointer of the entry it starts at. Its
  // outputs (first()) let the walk leave out the screen that cannot decide, and judge FIELD =
  // constant by the direct comparison; without it every entry is screened in full. They are
  // kept until forget_first or a select of other criteria.
  void first_evaluation(std::string_view key, double pointer);
  void forget_first();
  const Prescreen& first() const { return first_; }

  // An index entry, its key and record pointer: No or ReadRecord (the deleted mark lies in the
  // record, so no entry matches on its key alone). A pointer below 1 names no live record.
  // The cheap decisions are inline: they run once for every entry of a walk.
  Verdict entry(std::string_view key, double pointer) {
    if (!(pointer >= 1)) return Verdict::No;
    if (all_) return Verdict::ReadRecord;
    if (eqf_ != 0)
      return key_may_match(copy_, key, eqf_, on_record_.fields[static_cast<size_t>(eqf_)].type,
                           first_.EQTEXT)
                 ? Verdict::ReadRecord
                 : Verdict::No;
    if (first_.SCREENSKIPPED) return Verdict::ReadRecord;
    return screen(key, pointer);
  }
  // The record an entry let through, as the data file holds it: Yes, No or Invalid.
  Verdict record(std::string_view rec, double record_number) {
    return deleted(rec) ? Verdict::No : judge(rec, record_number);
  }
  // The criteria alone, on a record that has no deleted mark to test (a merge file's record).
  Verdict judge(std::string_view rec, double record_number);

  // Why select, blank_accepted or a record was refused.
  const std::string& message() const { return message_; }

 private:
  void set_table(const FIELDTABLE& ft, int16_t delmark);
  bool deleted(std::string_view rec) const {
    return field1_len_ > 0 && !rec.empty() && (rec[0] == '~' || rec[0] == delmark_);
  }
  // The entry judged by the criteria on its index copy.
  Verdict screen(std::string_view key, double pointer);
  int nfields() const { return static_cast<int>(on_record_.fields.size()) - 1; }

  bool all_ = true;
  char delmark_ = '~';
  size_t field1_len_ = 0;
  int reclen_ = 0;
  std::string text_;     // the criteria last selected
  FormulaCache cache_;   // the program in CTX_FIND, for the screen of index entries
  Compiled on_record_;   // the same program in CTX_FIND_RECORD, for the record check
  IndexCopy copy_;
  Prescreen first_;
  int eqf_ = 0;  // the field of the direct comparison, or 0
  Evaluator ev_;
  EvalInput in_index_, in_record_;
  EvalResult result_;
  std::string message_;
};

}  // namespace tc
