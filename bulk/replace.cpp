// Search and replace: the new value of one field, checked as record entry checks it, and the
// record's formula fields computed again.
#include "bulk/replace.h"

#include <algorithm>
#include <charconv>

#include "common/datafile.h"
#include "common/handover.h"
#include "common/letters.h"
#include "engine/formula_field.h"

namespace tc {

namespace {

bool has_formula(const FIELDTABLE& ft, int f) {
  return (ft.FTYPE[f] == TYPE_F || ft.FTYPE[f] == TYPE_T) && !ft.FMASK[f].empty();
}

bool numeric(int16_t type) { return type == TYPE_N || type == TYPE_F; }

// A name as names are matched: without blanks, in capitals.
std::string match_form(std::string_view name) {
  std::string m;
  for (const char c : name)
    if (c != ' ' && c != '\t') m += key_upper(c);
  return m;
}

std::string_view without_blanks(std::string_view s, bool leading) {
  const size_t end = s.find_last_not_of(' ');
  if (end == std::string_view::npos) return {};
  s = s.substr(0, end + 1);
  if (leading) s.remove_prefix(s.find_first_not_of(' '));
  return s;
}

}  // namespace

int find_field(const FIELDTABLE& ft, std::string_view field) {
  const int nf = std::clamp<int>(ft.NFIELDS, 0, FIELDMAX);
  const std::string_view t = without_blanks(field, true);
  int n = 0;
  const auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
  if (!t.empty() && ec == std::errc() && p == t.data() + t.size()) return n >= 1 && n <= nf ? n : 0;
  const std::string want = match_form(t);
  if (want.empty()) return 0;
  for (int f = 1; f <= nf; ++f)
    if (match_form(ft.FNAME[f]) == want) return f;
  return 0;
}

struct Replacement::State {
  State(const HANDOVER& h, const ReplaceRequest& r)
      : ft(h.FT), req(r), buf(host_files(), ft, {}), calc(h.FT) {}
  FIELDTABLE ft;  // its own: a text formula's decimals are set to 0 when it is computed
  ReplaceRequest req;
  DataFile buf;  // never opened: its buffer lays the record out
  int field = 0;
  std::string needle;  // Within: the text looked for, upper-cased
  std::unique_ptr<FieldImporter> importer;
  ImportedValue value;
  // Formula: the target as a formula field of its kind, in a table of its own.
  FIELDTABLE calc;
  FormulaCache calc_cache;
  CompileDefaults calc_defaults;
  EvalResult calc_out;
  // The record's own formula fields, each compiled once.
  std::vector<int> formulas;
  std::vector<FormulaCache> caches;
  FormulaFormat format;
  std::string suffix;
  Evaluator ev;
  EvalInput in;
  FormulaFieldHooks hooks;
  FormulaFieldOutcome computed;  // reused from record to record
  std::string text, upper;
};

Replacement::Replacement(const HANDOVER& h, const ReplaceRequest& r, DateTime now)
    : s_(std::make_unique<State>(h, r)) {
  State& s = *s_;
  s.field = find_field(s.ft, r.field);
  if (s.field == 0) throw BulkFailure("There is no field " + r.field);
  const int k = s.field;
  if (has_formula(s.ft, k))
    throw BulkFailure("Field " + std::string(without_blanks(s.ft.FNAME[k], true)) +
                      " is computed by its formula and cannot be replaced");
  s.importer = std::make_unique<FieldImporter>(s.ft, k, s.req.options);
  s.format = formula_format_defaults(h);
  s.suffix = h.MSGSUFFIX;
  s.in.now = now;
  const int nf = std::clamp<int>(s.ft.NFIELDS, 0, FIELDMAX);
  for (int f = 1; f <= nf; ++f)
    if (has_formula(s.ft, f)) s.formulas.push_back(f);
  s.caches.resize(s.formulas.size());
  for (FormulaCache& c : s.caches) c.table_fixed = c.text_fixed = true;
  if (r.how == ReplaceHow::Within) {
    if (r.value.empty()) throw BulkFailure("Give the text to look for");
    s.needle = key_upper(r.value);
  } else if (r.how == ReplaceHow::Formula) {
    // Compiled as a formula field of the target's kind would be: a number formula for a number
    // field, a text formula for the others, whose text is then checked as a typed value.
    s.calc.FTYPE[k] = numeric(s.ft.FTYPE[k]) ? TYPE_F : TYPE_T;
    s.calc.FMASK[k] = r.value;
    if (s.calc.FTYPE[k] == TYPE_T) s.calc.FDEC[k] = 0;
    s.calc_cache.table_fixed = s.calc_cache.text_fixed = true;
    CompileDefaults& d = s.calc_defaults;
    d.format = s.format;
    d.format.DECIMALS = s.calc.FDEC[k];
    d.width = s.calc.FLEN[k];
    d.type = s.calc.FTYPE[k];
    const Compiled& c = compile(s.calc_cache, r.value, CTX_FORMULA_FIELD, s.calc, d);
    if (c.error != 0 || r.value.empty())
      throw BulkFailure(c.message.empty() ? "Error found in formula" : c.message);
  }
}

Replacement::~Replacement() = default;

bool Replacement::make(int64_t n, std::string_view old_record, std::string& new_record,
                       std::string& why) {
  State& s = *s_;
  const int k = s.field;
  s.buf.set_record(old_record);
  std::string_view value;
  switch (s.req.how) {
    case ReplaceHow::Whole:
      value = s.req.value;
      break;
    case ReplaceHow::Within: {
      const std::string stored = s.buf.field(k);
      const std::string_view old = without_blanks(stored, numeric(s.ft.FTYPE[k]));
      s.upper = key_upper(old);
      s.text.clear();
      size_t from = 0;
      for (size_t at; (at = s.upper.find(s.needle, from)) != std::string::npos;
           from = at + s.needle.size()) {
        s.text.append(old.substr(from, at - from));
        s.text += s.req.with;
      }
      s.text.append(old.substr(from));
      value = s.text;
      break;
    }
    case ReplaceHow::Formula: {
      s.in.record = old_record;
      s.in.record_number = static_cast<double>(n);
      if (s.calc.FTYPE[k] == TYPE_F) {
        s.in.number_text = false;
        const FormulaFieldOutcome& out = s.computed;
        compute_formula_field(k, s.calc, s.format, true, s.suffix, s.calc_cache, s.ev, s.in,
                              s.hooks, s.computed);
        const std::string_view t = without_blanks(out.text, true);
        if (out.error != 0 || t == "ERROR") {
          why = "the formula cannot be computed for this record";
          return false;
        }
        if (!t.empty() && t.find_first_not_of('*') == std::string_view::npos) {
          why = "the result does not fit the field";
          return false;
        }
        value = t;
      } else {
        s.in.number_text = true;
        const Compiled& c =
            compile(s.calc_cache, s.req.value, CTX_FORMULA_FIELD, s.calc, s.calc_defaults);
        evaluate(s.ev, c, s.in, s.calc_out, &s.calc_cache);
        if (s.calc_out.error != 0) {
          why = "the formula cannot be computed for this record";
          return false;
        }
        s.text = s.calc_out.text;
        value = s.text;
      }
      break;
    }
  }
  s.importer->import(value, s.value);
  if (s.value.outcome != ValueOutcome::Stored) {
    why = s.value.reason;
    return false;
  }
  s.buf.set_field(k, s.value.text);
  // As changing a record computes them: in field order, ADD ONLY formulas kept.
  for (size_t i = 0; i < s.formulas.size(); ++i) {
    const int g = s.formulas[i];
    s.in.record = s.buf.record();
    s.in.record_number = static_cast<double>(n);
    s.in.number_text = s.ft.FTYPE[g] != TYPE_F;
    const FormulaFieldOutcome& out = s.computed;
    compute_formula_field(g, s.ft, s.format, false, s.suffix, s.caches[i], s.ev, s.in, s.hooks,
                          s.computed);
    if (!out.store) continue;
    std::string_view text = out.text;
    text = text.substr(0, text.find_last_not_of(' ') + 1);
    s.buf.set_field(g, text);
  }
  // A computed field 1 may read as a mark.
  if (s.ft.NFIELDS >= 1 && s.ft.FLEN[1] > 0) {
    const char first = s.buf.record().front();
    if (first == END_MARK || first == TILDE_MARK ||
        (s.req.options.delmark != 0 && first == static_cast<char>(s.req.options.delmark))) {
      why = "field 1 may not begin with \"" + std::string(1, first) +
            "\", which marks the end of the file or a deleted record";
      return false;
    }
  }
  s.buf.set_status(STATUS_CR);
  new_record = s.buf.record();
  return true;
}

}  // namespace tc
