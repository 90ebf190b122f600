// One field's stored text from one imported value, and one stored field as exported text. Values
// here are code page 437 bytes (see encoding.h); the stored forms are those record entry writes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/fieldtable.h"
#include "engine/format.h"

namespace tc {

enum class DateOrder { MonthDay, DayMonth };

struct ImportOptions {
  bool decimal_comma = false;  // "1.234,5"; else "1,234.5"
  DateOrder date_order = DateOrder::MonthDay;
  // The characters a masked field takes at its input positions (text_chars of the hand-over);
  // empty takes any.
  std::string mask_chars;
  int16_t delmark = 0;   // DELMARK: like "~", it may not start field 1
  bool nozeros = false;  // DEF_NOZEROS: a zero is stored blank, as record entry stores it
};

enum class ValueOutcome {
  Stored,    // text is what the field stores
  Refused,   // the record cannot be stored; reason says why
  Computed,  // a formula field: computed when the record is stored, the source value unused
};

struct ImportedValue {
  ValueOutcome outcome = ValueOutcome::Stored;
  std::string text;    // the stored text; blank padding is the record buffer's
  std::string reason;  // why refused, or why computed
  // More decimals (or digits) than the field keeps: rounded as record entry rounds a typed
  // number. A change the dry run counts.
  bool rounded = false;
};

// Field `field` of ft (1..NFIELDS) from value, by its type:
// C and T without a formula: the text without trailing blanks, refused when longer than FLEN.
// N and F without a formula: a number (decimal point or comma, correctly grouped thousands, a
// leading sign or parentheses, a dollar sign) as record entry formats it; blank stays blank.
// D: month/day/year or day/month/year (by order) or YYYY-MM-DD; two-digit years are 19YY.
// U: the whole masked form, or only the characters of its input positions.
// F and T with a formula: Computed.
// Whatever field 1 stores may not begin with the end marker or a deletion mark.
ImportedValue import_value(const FIELDTABLE& ft, int field, std::string_view value,
                           const ImportOptions& opt);

// import_value for one field with the field's facts taken once, for the many rows of an import;
// the strings of the value it fills keep their storage from one call to the next. ft and opt
// must outlive it.
class FieldImporter {
 public:
  FieldImporter(const FIELDTABLE& ft, int field, const ImportOptions& opt);
  void import(std::string_view value, ImportedValue& out);

 private:
  void number(std::string_view value, ImportedValue& out);
  bool stored_form(std::string_view s, ImportedValue& out) const;
  void date(std::string_view value, ImportedValue& out) const;
  void masked(std::string_view value, ImportedValue& out) const;

  const FIELDTABLE* ft_;
  const ImportOptions* opt_;
  int field_;
  bool known_ = false;    // a field of the table
  bool formula_ = false;  // computed, not imported
  int16_t type_ = 0;
  int flen_ = 0;
  int fdec_ = 0;
  std::string mask_;            // D and U: the mask padded to the field's length
  std::string blank_;           // its literals, blanks where values go
  std::vector<size_t> inputs_;  // U: the input positions of the mask
  std::string digits_;          // a number's digits as from_chars reads them
  FormatState format_;          // a number formatted with room to spare
  FormatState fresh_;           // what format_ starts each number from
};

enum class NumberStyle { AsStored, Plain };
enum class DateStyle { AsStored, Iso };

struct ExportOptions {
  NumberStyle numbers = NumberStyle::AsStored;
  DateStyle dates = DateStyle::AsStored;
  char paren_open = '(';  // what the formatter put around negative numbers (PARENOPEN)
  char paren_close = ')';
};

struct ExportedValue {
  std::string text;
  // Written empty because it could not be written as asked: an N or F field that does not hold
  // a number (blank, "ERROR", asterisks), or a date that is not one when ISO was asked.
  bool emptied = false;
};

// Stored field text as output: text without trailing blanks; numbers without padding, plain:
// no dollar sign or commas, parentheses as a minus sign, a 0 before a leading point; dates as
// stored or YYYY-MM-DD.
ExportedValue export_value(const FIELDTABLE& ft, int field, std::string_view stored,
                           const ExportOptions& opt);

}  // namespace tc
