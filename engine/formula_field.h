// The formula field computation: one formula field of the record computed and fitted.
#pragma once

#include <functional>
#include <string>

#include "common/fieldtable.h"
#include "common/handover.h"
#include "engine/compiler.h"
#include "engine/evaluator.h"

namespace tc {

// What the computation shows: the "Calculating..." notice on (true) and off (false), and a
// message for the message line (already followed by the suffix and cut to 79 characters).
struct FormulaFieldHooks {
  std::function<void(bool)> calculating;
  std::function<void(const std::string&)> message;
};

struct FormulaFieldOutcome {
  bool store = false;  // false: nothing computed, or an ADD ONLY formula while changing a record
  std::string text;    // the field's new text, at most FLEN characters
  int error = 0;       // the evaluation's error flag
  // The evaluation's result and its formatting: kept by a caller that computes record after
  // record, so that their texts' storage is reused.
  EvalResult result;
  FormatState format;
};

// The format a formula field starts from before its own words: the suite's defaults for
// dollar signs, commas, parentheses, zeros and justification; DECIMALS 0, for the caller to set.
FormulaFormat formula_format_defaults(const HANDOVER& h);

// Computes formula field k (type 6 or 2 with a formula) against in. A text formula's FDEC is set
// to 0 in ft first. format holds the caller's format defaults (DOLLAR, NOZEROS, JUSTIFY ...);
// adding is false while an existing record is changed. An invalid formula gives FLEN blanks and
// its message; a failed computation gives the text "ERROR".
FormulaFieldOutcome compute_formula_field(int k, FIELDTABLE& ft, const FormulaFormat& format,
                                          bool adding, const std::string& MSGSUFFIX,
                                          FormulaCache& cache, Evaluator& ev, const EvalInput& in,
                                          const FormulaFieldHooks& hooks);
// The same into out, whose storage a caller computing many records reuses.
void compute_formula_field(int k, FIELDTABLE& ft, const FormulaFormat& format, bool adding,
                           const std::string& MSGSUFFIX, FormulaCache& cache, Evaluator& ev,
                           const EvalInput& in, const FormulaFieldHooks& hooks,
                           FormulaFieldOutcome& out);

}  // namespace tc
