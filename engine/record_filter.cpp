// RecordFilter: the screen of an index entry, the record check, the deleted mark.
#include "engine/record_filter.h"

#include <algorithm>
#include <cmath>

namespace tc {

namespace {

// The record number an entry's pointer names; 0 for none, which the screen cannot judge on.
double record_of(double pointer) { return pointer >= 1 ? std::trunc(pointer) : 0; }

}  // namespace

void RecordFilter::select_all(const FIELDTABLE& ft, int16_t delmark) {
  all_ = true;
  set_table(ft, delmark);
  text_.clear();
  forget_first();
}

bool RecordFilter::select(std::string_view criteria, const FIELDTABLE& ft, const DateTime& now,
                          int16_t delmark) {
  all_ = false;
  set_table(ft, delmark);
  // The first evaluation belongs to the criteria it was made for.
  if (criteria != text_) {
    text_.assign(criteria);
    forget_first();
  }
  const Compiled& c = compile(cache_, criteria, CTX_FIND, ft, CompileDefaults{});
  if (c.error != 0) {
    message_ = c.message;
    return false;
  }
  // Both find contexts make the same program; the record check runs it as the second.
  on_record_ = c;
  on_record_.context = CTX_FIND_RECORD;
  copy_.prepare(ft, &c);
  eqf_ = direct_field(c, first_, nfields());
  in_index_.now = in_record_.now = now;
  in_index_.first_of_search = false;
  in_record_.index_copy = nullptr;
  return true;
}

bool RecordFilter::blank_accepted() {
  if (all_) return true;
  const Compiled& c = cache_.compiled;
  if (c.error != 0) {
    message_ = c.message;
    return false;
  }
  const std::string blank(static_cast<size_t>(std::max(reclen_, 1)), ' ');
  EvalInput in;
  in.record = blank;
  in.now = in_record_.now;
  evaluate(ev_, c, in, result_);
  if (result_.error != 1) return true;
  message_ = result_.message;
  return false;
}

void RecordFilter::first_evaluation(std::string_view key, double pointer) {
  if (all_) return;
  copy_.fill(key);
  in_index_.index_copy = copy_.values();
  in_index_.record_number = record_of(pointer);
  in_index_.first_of_search = true;
  evaluate(ev_, cache_.compiled, in_index_, result_);
  in_index_.first_of_search = false;
  first_ = result_.screen;
  eqf_ = direct_field(cache_.compiled, first_, nfields());
}

void RecordFilter::forget_first() {
  first_ = Prescreen{};
  eqf_ = 0;
}

Verdict RecordFilter::screen(std::string_view key, double pointer) {
  copy_.fill(key);
  in_index_.index_copy = copy_.values();
  in_index_.record_number = record_of(pointer);
  evaluate(ev_, cache_.compiled, in_index_, result_);
  return result_.error == 0 && result_.number == 0 ? Verdict::No : Verdict::ReadRecord;
}

Verdict RecordFilter::judge(std::string_view rec, double record_number) {
  if (all_) return Verdict::Yes;
  if (eqf_ != 0) {
    const FieldSlot& f = on_record_.fields[static_cast<size_t>(eqf_)];
    const size_t off = std::min(static_cast<size_t>(f.offset), rec.size());
    return direct_match(rec.substr(off, static_cast<size_t>(f.len)), f.type, first_.EQTEXT)
               ? Verdict::Yes
               : Verdict::No;
  }
  in_record_.record = rec;
  in_record_.record_number = record_number;
  // An evaluation that fails makes the next select compile afresh.
  evaluate(ev_, on_record_, in_record_, result_, &cache_);
  if (result_.error == 1) {
    message_ = result_.message;
    return Verdict::Invalid;
  }
  return result_.error == 0 && result_.kind == ResultKind::TRUTH && result_.number != 0
             ? Verdict::Yes
             : Verdict::No;
}

void RecordFilter::set_table(const FIELDTABLE& ft, int16_t delmark) {
  delmark_ = static_cast<char>(delmark);
  field1_len_ = ft.NFIELDS >= 1 ? static_cast<size_t>(std::max<int>(ft.FLEN[1], 0)) : 0;
  reclen_ = ft.RECLEN;
}

}  // namespace tc
