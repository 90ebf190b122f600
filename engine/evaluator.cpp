// The evaluation loop and the binary operators: a postfix program run on a stack of values.
#include "engine/evaluator.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "common/letters.h"
#include "engine/eval_values.h"
#include "engine/soundex.h"

namespace tc {
namespace {

const std::string MSG_NOT_VALID = "The formula is not valid.";
const std::string MSG_TOO_COMPLEX = "Formula is too complex.";
const std::string MSG_UNCLEAR = "Search criteria are unclear. Must be a comparison or number.";
// The number shown in "Formula error" for a failure the engine did not foresee.
constexpr int UNEXPECTED_FAILURE = 51;

bool wild_text(std::string_view t) { return t.starts_with("..") || t.ends_with(".."); }

bool wild(const Value& v) {
  // The text of a number never carries "..", so a computed one need not be written to tell.
  return !v.stale && wild_text(v.str());
}

// a op b for the arithmetic codes PLUS to POWER; false when the computation fails.
bool arithmetic_value(int op, double a, double b, double& x) {
  x = 0;
  switch (op) {
    case PLUS:
      x = a + b;
      break;
    case MINUS:
      x = a - b;
      break;
    case TIMES:
      x = a * b;
      break;
    case DIVIDE:
      if (b == 0) return false;
      x = a / b;
      break;
    case POWER:
      x = std::pow(a, b);
      break;
    case MOD: {
      const bool small = a <= 32767 && b <= 32767;
      const double l = std::nearbyint(small ? a : std::fabs(a));
      const double d = std::nearbyint(small ? b : std::fabs(b));
      if (d == 0) return false;
      x = std::fmod(l, d);
      break;
    }
    default:
      break;
  }
  return std::isfinite(x);
}

// How a text rule compares two texts: upper-cased character by character through key_upper's
// table, or as they are (EXACTLY). Neither text is copied.
struct TextRule {
  const char* up = nullptr;  // the upper-casing table, null for EXACTLY

  unsigned char at(std::string_view s, size_t i) const {
    const char c = s[i];
    return static_cast<unsigned char>(up ? up[static_cast<unsigned char>(c)] : c);
  }
  bool equal(std::string_view a, std::string_view b) const {
    if (!up) return a == b;
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (at(a, i) != at(b, i)) return false;
    return true;
  }
  // As std::string::compare orders the upper-cased texts: bytes unsigned, then length.
  int compare(std::string_view a, std::string_view b) const {
    if (!up) return a.compare(b);
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
      if (const int d = at(a, i) - at(b, i); d != 0) return d;
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
  }
  bool contains(std::string_view hay, std::string_view needle) const {
    if (!up) return hay.find(needle) != std::string_view::npos;
    if (needle.size() > hay.size()) return false;
    for (size_t p = 0; p + needle.size() <= hay.size(); ++p)
      if (equal(hay.substr(p, needle.size()), needle)) return true;
    return false;
  }
  // The upper-cased text, for what is kept beyond the comparison.
  std::string copy(std::string_view t) const {
    std::string out(t);
    if (up)
      for (char& c : out) c = up[static_cast<unsigned char>(c)];
    return out;
  }
};

class Run {
 public:
  Run(Evaluator& ev, const Compiled& c, const EvalInput& in) : ev_(ev), c_(c), in_(in) {}

  // Runs the program; on success the one value left is ev_.stack[0].
  StepResult run(size_t& pc) {
    sp_ = 0;
    slots_ = c_.nconst;
    exact_ = false;
    ev_.remembered_op = 0;
    const auto& code = c_.code;
    while (pc < code.size()) {
      const Instr& in = code[pc];
      if (in.op == OP_NONE) {
        resolve(in, push());
        ++pc;
        continue;
      }
      if (in.op == IF_COND) {
        if (sp_ < 1) return fail(MSG_NOT_VALID);
        const bool t = is_true(ev_.stack[--sp_]);
        pc = t ? pc + 1 : static_cast<size_t>(in.jump);
        continue;
      }
      if (in.op == IF_THEN) {
        pc = static_cast<size_t>(in.jump);
        continue;
      }
      if (in.op == IF_ELSE) {
        ++pc;
        continue;
      }
      const int n = is_binary(in.op) ? 2 : arity(in.op);
      if (n == 0 || sp_ < static_cast<size_t>(n)) return fail(MSG_NOT_VALID);
      if (const StepResult s = take_slot(); s != STEP_OK) return s;
      Value* args = &ev_.stack[sp_ - static_cast<size_t>(n)];
      Value& r = scratch_;
      StepResult s;
      if (n == 2 && is_binary(in.op)) {
        s = binary(in.op, args[0], args[1], r);
      } else {
        for (int i = 0; i < n; ++i) {
          settle(args[i]);
          number_of(args[i]);
        }
        FunctionContext fx{c_, in_, ev_};
        s = call_function(in.op, args, r, fx);
      }
      if (s != STEP_OK) return s;
      sp_ -= static_cast<size_t>(n);
      put(ev_.stack[sp_++], r);
      ++pc;
    }
    if (sp_ != 1) return fail(MSG_NOT_VALID);
    return STEP_OK;
  }

  const std::string& message() const { return message_; }

 private:
  StepResult fail(const std::string& m) {
    message_ = m;
    return STEP_INVALID;
  }

  StepResult take_slot() {
    // Every step's result takes the next constant slot; there are 37.
    if (slots_ >= CONSTSLOTS) return fail(MSG_TOO_COMPLEX);
    ++slots_;
    return STEP_OK;
  }

  Value& push() {
    if (sp_ == ev_.stack.size()) ev_.stack.emplace_back();
    return ev_.stack[sp_++];
  }

  // A step's result into its stack slot. Only a text result has a buffer worth trading; a number
  // (its text not yet written) or a truth (no text) is a few scalars.
  static void put(Value& slot, Value& r) {
    if (r.kind == ResultKind::TEXT) {
      std::swap(slot, r);
      return;
    }
    copy_scalars(slot, r);
    slot.text.clear();
  }

  static void copy_scalars(Value& to, const Value& from) {
    to.number = from.number;
    to.view = from.view;
    to.borrowed = from.borrowed;
    to.len = from.len;
    to.kind = from.kind;
    to.exact = from.exact;
    to.omitted = from.omitted;
    to.field = from.field;
    to.stale = from.stale;
    to.unread = from.unread;
  }

  // The left operand of a comparison, for OR: its text is copied only when it owns one.
  void remember(const Value& l) {
    copy_scalars(ev_.remembered, l);
    if (!l.borrowed && !l.stale) ev_.remembered.text.assign(l.text);
  }

  void resolve(const Instr& in, Value& v) {
    v.exact = in.exact;
    v.omitted = false;
    v.field = -1;
    v.stale = false;
    if (in.kind == 1) {
      if (in.value == 0) {
        set_number(v, in_.record_number);
        v.field = 0;
        return;
      }
      const FieldSlot& f = c_.fields[static_cast<size_t>(in.value)];
      v.view = trim_blanks(field_view(c_, in_, in.value));
      v.borrowed = true;
      v.kind = f.type <= TYPE_U ? ResultKind::TEXT : ResultKind::NUMBER;
      v.unread = v.kind == ResultKind::TEXT;
      if (!v.unread) v.number = text_value(v.view);
      v.len = f.len;
      v.field = in.value;
      v.exact = in.exact;
      return;
    }
    const int a = in.value;
    if (a > 100) {
      const Constant& k = c_.consts[static_cast<size_t>(a > 200 ? a - 200 : a - 100)];
      v.view = k.text;
      v.borrowed = true;
      v.unread = true;
      v.kind = ResultKind::TEXT;
      v.len = static_cast<int>(v.view.size());
    } else {
      const Constant& k = c_.consts[static_cast<size_t>(a)];
      v.view = k.text;
      v.borrowed = true;
      v.unread = false;
      v.number = k.number;
      v.kind = ResultKind::NUMBER;
      v.len = static_cast<int>(v.view.size());
      v.omitted = a == SLOT_OMITTED;
    }
    v.exact = in.exact;
  }

  // Both texts prepared for a text rule: trimmed and compared upper-cased unless EXACTLY was
  // given.
  void prepare(const Value& l, const Value& rv) {
    ta_ = l.str();
    tb_ = rv.str();
    rule_.up = nullptr;
    if (!exact_) {
      ta_ = trim_blanks(ta_);
      tb_ = trim_blanks(tb_);
      rule_.up = key_upper_table();
    }
    exact_ = false;
  }

  bool text_equal() {
    std::string_view a = ta_, b = tb_;
    for (int side = 0; side < 2; ++side) {
      std::string_view& s = side == 0 ? a : b;
      std::string_view& o = side == 0 ? b : a;
      if (s.size() >= 4 && s.starts_with("..") && s.ends_with(".."))
        return rule_.contains(o, s.substr(2, s.size() - 4));
      if (s.starts_with("..")) {
        s.remove_prefix(2);
        if (o.size() > s.size()) o.remove_prefix(o.size() - s.size());
      } else if (s.ends_with("..")) {
        s.remove_suffix(2);
        if (o.size() > s.size()) o = o.substr(0, s.size());
      }
    }
    // Equality of text is a begins-with test: the left text is cut to the right one's length.
    if (!b.empty() && b.size() < a.size()) a = a.substr(0, b.size());
    return rule_.equal(a, b);
  }

  StepResult compare(int op, Value& l, Value& rv, Value& r) {
    if (l.kind == ResultKind::TEXT || wild(l) || wild(rv)) {
      settle(l);
      settle(rv);
      prepare(l, rv);
      bool t = false;
      switch (op) {
        case EQ:
          t = text_equal();
          break;
        case NE:
          t = !text_equal();
          break;
        case GT:
          t = rule_.compare(ta_, tb_) > 0;
          break;
        case LT:
          t = rule_.compare(ta_, tb_) < 0;
          break;
        case GE:
          t = rule_.compare(ta_, tb_) >= 0;
          break;
        case LE:
          t = rule_.compare(ta_, tb_) <= 0;
          break;
        default:
          break;
      }
      set_truth(r, t);
      return STEP_OK;
    }
    const double a = number_of(l), b = number_of(rv);
    bool t = false;
    switch (op) {
      case EQ:
        t = a == b;
        break;
      case NE:
        t = a != b;
        break;
      case GT:
        t = a > b;
        break;
      case LT:
        t = a < b;
        break;
      case GE:
        t = a >= b;
        break;
      case LE:
        t = a <= b;
        break;
      default:
        break;
    }
    set_truth(r, t);
    return STEP_OK;
  }

  StepResult arithmetic(int op, double a, double b, Value& r) {
    double x = 0;
    if (!arithmetic_value(op, a, b, x)) return STEP_ERROR;
    set_number(r, x);
    return STEP_OK;
  }

  StepResult through(const Value& l, const Value& rv, Value& r) {
    r.text.clear();
    if (l.field > 0 && rv.field > 0) {
      const int lo = std::min(l.field, rv.field), hi = std::max(l.field, rv.field);
      for (int f = lo; f <= hi; ++f) {
        const std::string_view t = trim_blanks(field_view(c_, in_, f));
        const size_t width = static_cast<size_t>(c_.fields[static_cast<size_t>(f)].len) + 1;
        const size_t pad = width > t.size() ? width - t.size() : 0;
        const bool left = c_.fields[static_cast<size_t>(f)].type == TYPE_C;
        if (!left) r.text.append(pad, ' ');
        r.text.append(t.substr(0, std::min(t.size(), width)));
        if (left) r.text.append(pad, ' ');
      }
    } else {
      r.text.assign(l.str());
      r.text.append(rv.str());
    }
    set_text(r);
    return STEP_OK;
  }

  StepResult binary(int op, Value& l, Value& rv, Value& r) {
    if (l.exact || rv.exact) exact_ = true;
    if ((op < EQ || op > LE) && (op < PLUS || op > POWER)) {
      settle(l);
      settle(rv);
    }
    if (is_comparison(op)) {
      remember(l);
      ev_.remembered_op = op;
    }
    switch (op) {
      case AND:
        if (l.kind == ResultKind::TRUTH && rv.kind == ResultKind::TRUTH) {
          set_truth(r, is_true(l) && is_true(rv));
          return STEP_OK;
        }
        r.text.clear();
        if (l.kind != ResultKind::TRUTH) r.text.assign(l.str());
        r.text += ' ';
        if (rv.kind != ResultKind::TRUTH) r.text.append(rv.str());
        set_text(r);
        r.len = l.len + rv.len + 1;
        return STEP_OK;
      case OR:
        if (rv.kind != ResultKind::TRUTH && ev_.remembered_op != 0) {
          // CITY = BOSTON OR CHICAGO: the last comparison's left side and operator come back.
          if (const StepResult s = take_slot(); s != STEP_OK) return s;
          const int cmp = ev_.remembered_op;
          std::swap(ev_.remembered, spare_);
          const StepResult s = binary(cmp, spare_, rv, r);
          if (s != STEP_OK) return s;
          std::swap(rv, r);
        }
        set_truth(r, (l.kind == ResultKind::TRUTH && is_true(l)) ||
                         (rv.kind == ResultKind::TRUTH && is_true(rv)));
        return STEP_OK;
      case NOT:
        set_truth(r, !(rv.kind == ResultKind::TRUTH && is_true(rv)));
        return STEP_OK;
      case THROUGH:
        return through(l, rv, r);
      case CONTAINS:
      case NOTCONTAINS:
        prepare(l, rv);
        set_truth(r, rule_.contains(ta_, tb_) == (op == CONTAINS));
        return STEP_OK;
      case SOUNDSLIKE:
        prepare(l, rv);
        set_truth(r, sounds_like(ta_, tb_, ev_.sound));
        return STEP_OK;
      case BEFORE:
      case AFTER: {
        prepare(l, rv);
        if (ta_.size() < 8 || tb_.size() < 8) {
          // In a search a record whose date field is blank or short lies before and after
          // nothing; a constant or a computed text that is no date stays invalid.
          const auto record_date = [](std::string_view t, const Value& v) {
            return t.size() >= 8 || v.field > 0;
          };
          if (c_.context > CTX_FIND_RECORD || !record_date(ta_, l) || !record_date(tb_, rv))
            return fail(MSG_NOT_VALID);
          set_truth(r, false);
          return STEP_OK;
        }
        auto ymd = [&](std::string_view d) {
          return rule_.copy(
              std::string(d.substr(6, 2)).append(d.substr(0, 2)).append(d.substr(3, 2)));
        };
        const std::string a = ymd(ta_), b = ymd(tb_);
        set_truth(r, op == BEFORE ? a < b : a > b);
        return STEP_OK;
      }
      default:
        break;
    }
    if (is_comparison(op)) return compare(op, l, rv, r);
    if (op == PLUS && (l.kind == ResultKind::TEXT || wild(l) || wild(rv))) {
      settle(l);
      settle(rv);
      r.text.assign(l.str());
      r.text.append(rv.str());
      set_text(r);
      return STEP_OK;
    }
    return arithmetic(op, number_of(l), number_of(rv), r);
  }

  Evaluator& ev_;
  const Compiled& c_;
  const EvalInput& in_;
  size_t sp_ = 0;
  int slots_ = 0;
  bool exact_ = false;
  Value& scratch_ = ev_.scratch;
  Value& spare_ = ev_.spare;
  std::string_view ta_, tb_;  // the texts of the current text rule
  TextRule rule_;
  std::string message_;
};

// An operand of quick_arithmetic read as the general loop reads it: a number field, the record
// number or a number constant; false for any other. text: what PLUS tests for "..", trimmed only
// when asked (text_value passes over the blanks either side itself).
bool number_operand(const Compiled& c, const EvalInput& in, const Instr& k, bool trim, double& x,
                    std::string_view& text) {
  if (k.op != OP_NONE) return false;
  if (k.kind == 1) {
    if (k.value == 0) {
      x = in.record_number;
      text = {};
      return true;
    }
    if (k.value < 0 || static_cast<size_t>(k.value) >= c.fields.size() ||
        c.fields[static_cast<size_t>(k.value)].type <= TYPE_U)
      return false;
    text = field_view(c, in, k.value);
    if (trim) text = trim_blanks(text);
    x = text_value(text);
    return true;
  }
  if (k.kind != 0 || k.value < 0 || k.value > CONSTSLOTS) return false;
  const Constant& n = c.consts[static_cast<size_t>(k.value)];
  x = n.number;
  text = n.text;
  return true;
}

// A formula field's formula of one arithmetic step on two numbers (PRICE TIMES QTY, PRICE
// TIMES 1.05), whose number the caller formats itself: the general loop's result without its
// stack. false when the formula is of another form; failed when the computation fails.
bool quick_arithmetic(const Compiled& c, const EvalInput& in, EvalResult& out, bool& failed) {
  const auto& code = c.code;
  if (in.number_text || c.context <= 4 || code.size() != 3 || c.nconst >= CONSTSLOTS) return false;
  const int op = code[2].op;
  if (op < PLUS || op > POWER) return false;
  double a = 0, b = 0;
  std::string_view ta, tb;
  if (!number_operand(c, in, code[0], op == PLUS, a, ta) ||
      !number_operand(c, in, code[1], op == PLUS, b, tb))
    return false;
  // PLUS joins texts that begin or end with "..".
  if (op == PLUS && (wild_text(ta) || wild_text(tb))) return false;
  double x = 0;
  failed = !arithmetic_value(op, a, b, x);
  if (failed) return true;
  out.kind = ResultKind::NUMBER;
  out.number = x;
  out.text.clear();
  out.width = 0;
  return true;
}

// The pre-screen of a find on the index values; false when it does not apply.
bool prescreen(const Compiled& c, const EvalInput& in, Prescreen& p, bool& result) {
  const auto& code = c.code;
  if (code.size() != 3 || code[0].op != OP_NONE || code[1].op != OP_NONE) return false;
  const int op = code[2].op;
  if (op != EQ && op != NE && op != GT && op != LT && op != GE && op != LE) return false;
  // The index holds upper-cased keys, so a comparison that minds case cannot be decided on it.
  if (code[0].exact || code[1].exact) return false;
  struct Side {
    std::string_view text;
    bool number = false;
    int field = -1;  // field number, 0 the record number, -1 a constant
  } s[2];
  std::string recno;
  for (int i = 0; i < 2; ++i) {
    const Instr& k = code[static_cast<size_t>(i)];
    if (k.kind == 1) {
      s[i].field = k.value;
      if (k.value == 0) {
        // Without the entry's record number the index cannot judge it; the first evaluation
        // only asks whether the shortcut applies.
        if (in.record_number >= 1) {
          recno = number_string(in.record_number);
          s[i].text = recno;
        } else if (!in.first_of_search)
          return false;
        s[i].number = true;
      } else {
        const size_t f = static_cast<size_t>(k.value);
        s[i].text =
            f < in.index_copy->size() ? std::string_view((*in.index_copy)[f]) : std::string_view{};
        s[i].number = c.fields[f].type >= TYPE_N;
      }
    } else {
      const int a = k.value;
      s[i].text = c.consts[static_cast<size_t>(a > 200 ? a - 200 : a > 100 ? a - 100 : a)].text;
      s[i].number = a <= 100;
    }
  }
  // The record check ignores case and blanks on both sides, whichever side the field is on.
  const TextRule rule{key_upper_table()};
  std::string_view l = trim_blanks(s[0].text);
  std::string_view r = trim_blanks(s[1].text);
  const bool first = in.first_of_search;
  if (!first && (l.empty() || r.empty() || (s[0].field >= 0 && s[1].field >= 0))) return false;
  // A number on the left is compared as a number by the record check, never as text.
  if (s[0].number && op != EQ && op != NE) return false;
  // SMI.. asks for a begins-with match, which the literal text in the index cannot answer.
  auto dotted = [](std::string_view t) { return t.starts_with("..") || t.ends_with(".."); };
  if (dotted(l) || dotted(r) || op == NE) return false;
  if (!first && !l.empty() && !r.empty()) {
    const size_t n = std::min(l.size(), r.size());
    l = l.substr(0, n);
    r = r.substr(0, n);
  }
  if (op == EQ) {
    if (s[0].field > 0 && s[1].field < 0) {
      if (s[0].field == c.first_key_field) {
        p.SEEKKEY = rule.copy(r);
        p.SEEKFIELD = r.empty() ? 0 : s[0].field;
      }
      if (!r.empty()) {
        p.EQFIELD = s[0].field;
        p.EQTEXT = rule.copy(r);
      }
    }
    result = rule.equal(l, r) || l.empty() || r.empty();
  } else {
    // Equal beginnings decide nothing: SMITHSON > SMITH although both keys read SMI.
    const int cmp = rule.compare(l, r);
    result = op == GT || op == GE ? cmp >= 0 : cmp <= 0;
  }
  return true;
}

}  // namespace

void evaluate(Evaluator& ev, const Compiled& c, const EvalInput& in, EvalResult& out,
              FormulaCache* cache) {
  out.error = 0;
  out.message.clear();
  auto error_result = [&] {
    out.number = 0;
    out.text = "ERROR";
    out.kind = ResultKind::NUMBER;
    out.width = 5;
    if (cache) cache->forget();
  };
  if (c.error != 0) {
    out.error = c.error;
    out.message = c.message;
    if (c.error == 2) error_result();
    return;
  }
  if (c.context == CTX_FIND && in.index_copy) {
    out.screen = Prescreen{};
    bool t = true;
    if (!prescreen(c, in, out.screen, t)) {
      out.screen = Prescreen{};
      out.screen.SCREENSKIPPED = true;
      t = true;
    }
    out.kind = ResultKind::TRUTH;
    out.number = t ? 1 : 0;
    out.text = t ? "True" : "False";
    out.width = static_cast<int>(out.text.size());
    return;
  }
  if (bool failed = false; quick_arithmetic(c, in, out, failed)) {
    if (failed) {
      out.error = 2;
      error_result();
    }
    return;
  }
  size_t pc = 0;
  try {
    Run run(ev, c, in);
    const StepResult s = run.run(pc);
    if (s == STEP_ERROR) {
      out.error = 2;
      error_result();
      return;
    }
    if (s == STEP_INVALID) {
      out.error = 1;
      out.message = run.message().empty() ? MSG_NOT_VALID : run.message();
      if (cache) cache->forget();
      return;
    }
  } catch (const std::exception&) {
    out.error = 1;
    out.message =
        "Formula error " + std::to_string(UNEXPECTED_FAILURE) + " at " + std::to_string(pc) + ".";
    if (cache) cache->forget();
    return;
  }
  Value& v = ev.stack[0];
  const bool text = in.number_text || v.kind != ResultKind::NUMBER;
  if (text) settle(v);
  if (v.kind == ResultKind::TRUTH) {
    const bool t = v.number != 0;
    out.kind = ResultKind::TRUTH;
    out.number = t ? 1 : 0;
    out.text = t ? "True" : "False";
    out.width = static_cast<int>(out.text.size());
    return;
  }
  if (c.context <= 4) {
    out.error = 1;
    out.message = MSG_UNCLEAR;
    return;
  }
  out.kind = v.kind;
  out.number = number_of(v);
  if (text) {
    out.text.assign(v.str());
    out.width = v.len;
  } else {
    out.text.clear();
    out.width = 0;
  }
}

}  // namespace tc
