// The formula field computation: compile, evaluate, format and fit one formula field.
#include "engine/formula_field.h"

#include "engine/format.h"

namespace tc {

FormulaFormat formula_format_defaults(const HANDOVER& h) {
  FormulaFormat f;
  f.DOLLAR = h.DEF_DOLLAR;
  f.COMMAS = h.DEF_COMMAS;
  f.PARENS = h.DEF_PARENS;
  f.NOZEROS = h.DEF_NOZEROS;
  f.JUSTIFY = h.DEF_JUSTIFY;
  return f;
}

FormulaFieldOutcome compute_formula_field(int k, FIELDTABLE& ft, const FormulaFormat& format,
                                          bool adding, const std::string& MSGSUFFIX,
                                          FormulaCache& cache, Evaluator& ev, const EvalInput& in,
                                          const FormulaFieldHooks& hooks) {
  FormulaFieldOutcome r;
  compute_formula_field(k, ft, format, adding, MSGSUFFIX, cache, ev, in, hooks, r);
  return r;
}

void compute_formula_field(int k, FIELDTABLE& ft, const FormulaFormat& format, bool adding,
                           const std::string& MSGSUFFIX, FormulaCache& cache, Evaluator& ev,
                           const EvalInput& in, const FormulaFieldHooks& hooks,
                           FormulaFieldOutcome& r) {
  r.store = false;
  r.text.clear();
  r.error = 0;
  // A field number outside 1..NFIELDS or above FIELDMAX leaves the outcome cleared, with store
  // false and an empty text.
  if (k < 1 || k > ft.NFIELDS || k > FIELDMAX) return;
  const int16_t type = ft.FTYPE[k];
  // Only formula (TYPE_F) and text-formula (TYPE_T) fields with a non-empty formula are computed.
  // An empty formula returns before compile, so neither hook is called.
  if ((type != TYPE_F && type != TYPE_T) || ft.FMASK[k].empty()) return;
  // This writes into the caller's table before the decimals are read on the next lines. A text
  // formula therefore always compiles with DECIMALS 0, and the field keeps that setting.
  if (type == TYPE_T) ft.FDEC[k] = 0;
  // A negative FLEN counts as width 0 when blanks are laid out and text is cut.
  const size_t flen = static_cast<size_t>(std::max<int16_t>(ft.FLEN[k], 0));

  CompileDefaults d;
  d.format = format;
  // The field's own decimals replace whatever the caller's format held.
  d.format.DECIMALS = ft.FDEC[k];
  d.width = ft.FLEN[k];
  d.type = type;
  const int ctx = CTX_FORMULA_FIELD;
  // The notice is switched on before compile and off after evaluate, with each call guarded by a
  // check that the hook is set. The tests expect exactly this on/off pair for each non-empty
  // formula.
  if (ctx > 4 && hooks.calculating) hooks.calculating(true);
  const Compiled& c = compile(cache, ft.FMASK[k], ctx, ft, d);
  EvalResult& out = r.result;
  evaluate(ev, c, in, out, &cache);
  if (ctx > 4 && hooks.calculating) hooks.calculating(false);

  r.error = out.error;
  // An invalid formula gets its message, or " Error found in formula" when it has none, then
  // MSGSUFFIX, cut to 79 characters. It is stored as FLEN blanks. Example: " RECORD NUMBER is not
  // permitted here" plus " Press a key".
  if (out.error == 1) {
    std::string m = out.message.empty() ? " Error found in formula" : " " + out.message;
    m += MSGSUFFIX;
    if (m.size() > 79) m.resize(79);
    if (hooks.message) hooks.message(m);
    r.store = true;
    r.text.assign(flen, ' ');
    return;
  }
  // An ADD ONLY formula met while a record is changed returns with store false and an empty text.
  // error still holds the evaluation's flag.
  if (c.format.ADDONLY && !adding) return;

  // Any other error, like any text formula, takes the evaluator's text unformatted. The tests
  // expect "ERROR" for PRICE / 0.
  if (out.error == 0 && type == TYPE_F) {
    // Every option FORMAT reads or writes set afresh: the state is the last record's.
    FormatState& s = r.format;
    s.number = out.number;
    s.text.assign(out.text);
    s.kind = out.kind;
    s.WIDTH = ft.FLEN[k];
    s.DECIMALS = c.format.DECIMALS;
    s.DOLLAR = c.format.DOLLAR;
    // Commas and parentheses are forced off, whatever the caller's defaults say.
    s.COMMAS = false;
    s.PARENS = false;
    s.NOZEROS = c.format.NOZEROS;
    s.JUSTIFY = c.format.JUSTIFY;
    s.PARENOPEN = 0;
    s.PARENCLOSE = 0;
    // FIRSTTEXT decides nothing FORMAT writes and nobody here reads it: left as the first record
    // set it, it is not copied for every record.
    FORMAT(s);
    r.text.assign(s.text);
  } else {
    r.text.assign(out.text);
  }
  // An over-wide number becomes FLEN asterisks: 37500000.00 in width 6 gives "******". Text is cut
  // instead: SMITH three times in 12 gives "SMITHSMITHSM".
  if (r.text.size() > flen) {
    if (type == TYPE_F)
      r.text.assign(flen, '*');
    else
      r.text.resize(flen);
  }
  r.store = true;
}

}  // namespace tc
