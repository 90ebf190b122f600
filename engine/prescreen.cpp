/*
 * Supports RecordFilter's screen. IndexCopy::prepare lays out each field's slice of an index key
 * and chooses the fields the criteria read; fill then copies just those slices per key. prepare
 * must precede fill, pos and len. direct_field decides whether the first evaluation's FIELD =
 * constant may be judged directly. key_may_match then tests the key half and direct_match the
 * record half.
 */
#include "engine/prescreen.h"

#include <algorithm>

#include "common/letters.h"
#include "engine/eval_values.h"

namespace tc {

void IndexCopy::prepare(const FIELDTABLE& ft, const Compiled* criteria) {
  const int n = std::clamp<int>(ft.NFIELDS, 0, FIELDMAX);
  pos_.assign(static_cast<size_t>(n) + 1, 0);
  len_.assign(static_cast<size_t>(n) + 1, 0);
  // Slices are consecutive from 0 in field order. For the test table (NAME 4, CITY 0, ZIP 5, QTY
  // 3), ZIP starts at 4 and QTY at 9. Slot 0 is unused.
  for (int f = 1, pos = 0; f <= n; ++f) {
    const int len = std::max<int>(ft.FIDXLEN[f], 0);
    pos_[static_cast<size_t>(f)] = static_cast<size_t>(pos);
    len_[static_cast<size_t>(f)] = static_cast<size_t>(len);
    pos += len;
  }
  values_.resize(static_cast<size_t>(n) + 1);
  // Clearing every value keeps no text from an earlier fill under a field these criteria do not
  // read.
  for (std::string& v : values_) v.clear();
  fields_.clear();
  if (!criteria) return;
  // Each field is listed once, from the instructions with op OP_NONE and kind 1 whose value lies
  // in 1..n.
  for (const Instr& i : criteria->code)
    if (i.op == OP_NONE && i.kind == 1 && i.value >= 1 && i.value <= n &&
        std::find(fields_.begin(), fields_.end(), i.value) == fields_.end())
      fields_.push_back(i.value);
}

void IndexCopy::fill(std::string_view key) {
  for (const int f : fields_) {
    const size_t pos = pos_[static_cast<size_t>(f)];
    const size_t len = len_[static_cast<size_t>(f)];
    // A slice running past the key's end is shortened, and one starting past it is empty.
    values_[static_cast<size_t>(f)].assign(pos < key.size() ? key.substr(pos, len)
                                                            : std::string_view{});
  }
}

int direct_field(const Compiled& criteria, const Prescreen& first, int nfields) {
  if (first.EQFIELD < 1 || first.EQFIELD > nfields) return 0;
  if (first.EQTEXT.find("..") != std::string::npos) return 0;
  // Any EXACTLY instruction anywhere in the criteria rules out the direct comparison.
  const bool exact = std::any_of(criteria.code.begin(), criteria.code.end(),
                                 [](const Instr& i) { return i.exact; });
  return exact ? 0 : first.EQFIELD;
}

bool key_may_match(const IndexCopy& layout, std::string_view key, int field, int16_t type,
                   std::string_view eqtext) {
  if (type == TYPE_N || type == TYPE_F) return true;
  // The key part goes through key_upper too: an index written when only a-z were upper-cased
  // holds the accented letters as typed.
  const size_t n = std::min(eqtext.size(), layout.len(field));
  const std::string_view part = key.substr(std::min(layout.pos(field), key.size()), n);
  if (part.size() != n) return false;
  const char* const up = key_upper_table();
  for (size_t i = 0; i < n; ++i)
    if (up[static_cast<unsigned char>(part[i])] != eqtext[i]) return false;
  return true;
}

bool direct_match(std::string_view field, int16_t type, std::string_view eqtext) {
  if (type == TYPE_N || type == TYPE_F) return text_value(field) == text_value(eqtext);
  // A constant longer than the field cannot match. Otherwise it must be a prefix, with only the
  // field's characters upper-cased.
  if (eqtext.size() > field.size()) return false;
  const char* const up = key_upper_table();
  for (size_t i = 0; i < eqtext.size(); ++i)
    if (up[static_cast<unsigned char>(field[i])] != eqtext[i]) return false;
  return true;
}

}  // namespace tc
