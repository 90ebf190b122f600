// Values of the evaluator as its operators and functions build them.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

#include "engine/compiler.h"
#include "engine/evaluator.h"

namespace tc {

// Outcome of one evaluation step: its error flag (0 none, 1 invalid, 2 computation failed).
enum StepResult : int { STEP_OK = 0, STEP_INVALID = 1, STEP_ERROR = 2 };

// Rendering a number as text is most of the cost of arithmetic, and most numbers only feed the
// next operator, so the text is written when something reads it (see settle).
inline void set_number(Value& v, double n) {
  v.kind = ResultKind::NUMBER;
  v.number = n;
  v.stale = true;
  v.borrowed = false;
  v.unread = false;
  v.len = 0;
  v.field = -1;
  v.exact = v.omitted = false;
}

// Writes the text of a computed number; every reader of text or len calls it first.
inline void settle(Value& v) {
  if (!v.stale) return;
  v.text = number_string(v.number);
  v.borrowed = false;
  v.len = static_cast<int>(v.text.size());
  v.stale = false;
}

// A text result: its number is the value the text reads as, read when asked (number_of).
inline void set_text(Value& v) {
  v.kind = ResultKind::TEXT;
  v.stale = false;
  v.borrowed = false;
  v.unread = true;
  v.len = static_cast<int>(v.text.size());
  v.field = -1;
  v.exact = v.omitted = false;
}

inline void set_truth(Value& v, bool t) {
  v.kind = ResultKind::TRUTH;
  v.stale = false;
  v.borrowed = false;
  v.unread = false;
  v.number = t ? -1 : 0;
  v.text.clear();
  v.len = 0;
  v.field = -1;
  v.exact = v.omitted = false;
}

// Most texts are only compared, so reading them as numbers waits for a reader of the number.
inline double number_of(Value& v) {
  if (v.unread) {
    v.number = text_value(v.str());
    v.unread = false;
  }
  return v.number;
}

inline bool is_true(const Value& v) {
  if (v.kind == ResultKind::TEXT) return !v.str().empty();
  return v.number != 0;
}

// Field f of the current record (or of the index copy), exactly as stored.
inline std::string_view field_view(const Compiled& c, const EvalInput& in, int f) {
  if (f < 1 || static_cast<size_t>(f) >= c.fields.size()) return {};
  const FieldSlot& s = c.fields[static_cast<size_t>(f)];
  const size_t off = static_cast<size_t>(s.offset);
  if (off >= in.record.size()) return {};
  return in.record.substr(off, std::min(static_cast<size_t>(s.len), in.record.size() - off));
}

// Trims blanks at both ends.
inline std::string_view trim_blanks(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && s[a] == ' ') ++a;
  while (b > a && s[b - 1] == ' ') --b;
  return s.substr(a, b - a);
}

// What a function may read besides its arguments.
struct FunctionContext {
  const Compiled& c;
  const EvalInput& in;
  Evaluator& ev;
};

// Applies function op to its arguments a[0..arity-1], writing r (which may not alias them).
StepResult call_function(int op, const Value* a, Value& r, FunctionContext& fx);

}  // namespace tc
