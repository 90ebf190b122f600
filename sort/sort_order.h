// What the index sorter compares: fixed-width keys whose byte order is the values' order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/fieldtable.h"

namespace tc {

// The comparison key of one field, sort_key_width(ftype, flen) bytes, compared with memcmp:
//
//   N, F   +-------+------------------------+----------------------------+
//          | class | value, 8 bytes         | text (class 2 only), flen  |
//          +-------+------------------------+----------------------------+
//          class 0 blank, 1 a number (the value's bits, big-endian, made to sort as unsigned),
//          2 anything else ("****", "ERROR"): blanks first, then numbers by value, then the rest.
//          A number may carry blanks, a sign, "$", "," and enclosing parentheses (negative).
//   D      the text as MM-DD-YY rearranged: characters 7-8, 1-2, 4-5, then 3, 6 and the rest
//          (the year as two digits, as every date comparison of the suite takes it).
//   others the text upper-cased by key_upper (Å with A) with its leading blanks moved to its
//          end: what a find's binary search compares, so an ascending sort is in order for it.
int sort_key_width(int16_t ftype, int flen);
// Writes the key of a field's text (as stored, flen characters) to out.
void write_sort_key(int16_t ftype, std::string_view text, char* out);
std::string sort_key(int16_t ftype, std::string_view text);

// The number a numeric field's text holds; false for blanks or a text that is not a number.
bool field_number(std::string_view text, double& value);

// True when field 1 of a record (as stored) starts with DELMARK or "~".
bool record_deleted(const FIELDTABLE& ft, std::string_view record, int16_t DELMARK);

// Builds index entry keys straight into a buffer: the same bytes as build_key, without allocating.
class KeyBuilder {
 public:
  explicit KeyBuilder(const FIELDTABLE& ft);
  // Bytes of the key parts of one entry.
  int length() const { return length_; }
  // Writes the key parts of a whole record (RECLEN bytes) to out (length() bytes).
  void build(const char* record, char* out) const;

 private:
  struct Part {
    int offset;
    int flen;
    int idxlen;
    bool numeric;
  };
  std::vector<Part> parts_;
  int length_ = 0;
};

// Field f's byte offset inside a record and the record length the fields add up to.
int field_offset(const FIELDTABLE& ft, int f);
int record_length(const FIELDTABLE& ft);

}  // namespace tc
