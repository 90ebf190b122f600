// The parts of RecordFilter's screen: the copy of an entry's field parts that the criteria's
// index pre-screen reads, and the direct comparison for FIELD = constant.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/fieldtable.h"
#include "engine/compiler.h"
#include "engine/evaluator.h"

namespace tc {

class IndexCopy {
 public:
  // Lays out where each field's part lies in a key. Only the fields the criteria read are
  // copied by fill (none without criteria): copying the others would only cost time.
  void prepare(const FIELDTABLE& ft, const Compiled* criteria);
  // Copies the parts of key; a part beyond the end of a short key is empty.
  void fill(std::string_view key);
  // Where field f's part starts in a key, and how long it is (FIDXLEN).
  size_t pos(int f) const { return pos_[static_cast<size_t>(f)]; }
  size_t len(int f) const { return len_[static_cast<size_t>(f)]; }
  // For EvalInput::index_copy.
  const std::vector<std::string>* values() const { return &values_; }

 private:
  std::vector<size_t> pos_, len_;
  std::vector<int> fields_;
  std::vector<std::string> values_;
};

// The field a walk may judge by direct_match, or 0. EXACTLY asks for the case that the direct
// comparison ignores, and ".." for a match it does not make, so such criteria are judged in full.
int direct_field(const Compiled& criteria, const Prescreen& first, int nfields);

// The index half of the direct comparison: false when the entry's key rules the record out. A
// number's key part is not compared: another way of writing the same number does not share it.
bool key_may_match(const IndexCopy& layout, std::string_view key, int field, int16_t type,
                   std::string_view eqtext);

// The direct comparison of FIELD = constant on the record's own field: equal values for
// numbers; otherwise the field begins with the constant, letters compared upper-cased.
bool direct_match(std::string_view field, int16_t type, std::string_view eqtext);

}  // namespace tc
