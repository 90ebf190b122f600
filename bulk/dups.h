// Duplicates: the records of a database whose key fields match, in one database or against
// another. The one search the tc-srch screens and `tc-query dups` share.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/datafile.h"
#include "common/fieldtable.h"
#include "common/indexfile.h"

namespace tc {

// How two values of a key field match.
enum class DupMatch {
  Exact,  // the same characters, case and blanks ignored (accented letters as their plain one)
  Sound,  // the same sound code (SOUNDS LIKE's); a value without letters matches as Exact does
  Words,  // the same words in any order: letters and digits, apostrophes and periods dropped
          // inside a word, any other character between words ("Smith, John" is "JOHN SMITH")
  First,  // the first n characters of what Exact compares
};

struct DupRule {
  DupMatch match = DupMatch::Exact;
  int first = 0;  // n, for First (1 or more)
};

// The most key fields a search takes.
constexpr size_t DUP_KEYS_MAX = 3;

// What a value of a field becomes for the comparison under rule (value as stored, blanks and
// all): two values match when their forms are equal. Empty for a value that holds nothing to
// compare (blank, or no letter or digit for Words).
std::string dup_form(std::string_view value, const DupRule& rule);

// A field named by its number (1..NFIELDS) or its name (case and blanks ignored); 0 for none.
int dup_field(const FIELDTABLE& ft, std::string_view name_or_number);
// For each of fields (of here), the field of there with the same name (case and blanks
// ignored), or 0 where there is none.
std::vector<int> pair_fields_by_name(const FIELDTABLE& here, const std::vector<int>& fields,
                                     const FIELDTABLE& there);

// A database read for duplicates: its table, its files open for reading, its record count and
// deletion mark. Records are read in index order; an entry that is deleted or points past count
// and a record marked deleted are left out.
struct DupSource {
  const FIELDTABLE& ft;
  DataFile& dta;
  IndexFile& idx;
  int64_t count = 0;
  int16_t delmark = '~';
};

// How far a search is, for its progress box: index entries looked at of all to look at (both
// databases' when there are two).
struct DupProgress {
  int64_t walked = 0;
  int64_t total = 0;
};
// Called after every entry looked at; false stops the search.
using DupProgressFn = std::function<bool(const DupProgress&)>;

// Groups of records, one group after another: the group in the order of its first record's
// index entry, its records in index order. Each record carries the text of its key fields as
// stored (blanks trimmed, the fields separated by tabs) for the list that shows it.
class DupGroups {
 public:
  size_t groups() const { return starts_.size(); }
  size_t records() const { return records_.size(); }
  // Group g's records.
  std::span<const int64_t> group(size_t g) const;
  // Every group's records in turn, and the key text of records()[i].
  const std::vector<int64_t>& all() const { return records_; }
  std::string_view key(size_t i) const {
    return std::string_view(keys_).substr(key_at_[i], key_at_[i + 1] - key_at_[i]);
  }
  // "N groups with M records".
  std::string summary() const;

  // The search was stopped: the groups are those among the records looked at before
  // (none when two databases are compared and the other was not read through).
  bool stopped = false;
  int64_t walked = 0;  // index entries looked at

 private:
  friend class DupBuilder;
  std::vector<int64_t> records_;
  std::vector<size_t> starts_;
  std::string keys_;
  std::vector<size_t> key_at_{0};
};

// The records of src whose key fields (one to three, 1..NFIELDS) match those of another record
// of src under rule. Records whose key values are all empty under the rule are never matched.
// Found by one digest of the keys per record, sorted, never by comparing pairs. Throws
// std::invalid_argument for fields or a rule that cannot be used; file failures are TcError.
DupGroups find_duplicates(const DupSource& src, const std::vector<int>& fields, const DupRule& rule,
                          const DupProgressFn& progress = {});

// The records of here whose key fields match (not_there: do not match) those of some record of
// there, grouped by their key as find_duplicates groups them, a record alone a group of one.
// there_fields[k] is the field of there compared with fields[k]. Records of here whose keys are
// all empty are left out either way.
DupGroups compare_databases(const DupSource& here, const std::vector<int>& fields,
                            const DupSource& there, const std::vector<int>& there_fields,
                            const DupRule& rule, bool not_there,
                            const DupProgressFn& progress = {});

}  // namespace tc
