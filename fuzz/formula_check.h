// One formula fuzz input through compile and evaluate, with the promises both must keep; shared by
// the fuzz target and the test that replays its corpus.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "common/fieldtable.h"
#include "engine/compiler.h"
#include "engine/evaluator.h"

namespace tc {

// The first byte picks the context and the record; the rest, up to 250 characters, is the text.
// Returns the promise that was broken, or an empty text when all held.
inline std::string check_formula_input(std::string_view data) {
  if (data.empty()) return {};
  static const FIELDTABLE ft = make_field_table({{"NAME", TYPE_C, 20},
                                                 {"AMOUNT", TYPE_N, 8, 0, 2},
                                                 {"BORN", TYPE_D, 8, 0, 0, "  -  -  "},
                                                 {"CODE", TYPE_U, 5, 0, 0, "###-#"},
                                                 {"TOTAL", TYPE_F, 10, 0, 2, "AMOUNT * 2"},
                                                 {"NOTE", TYPE_T, 30, 0, 0, "NAME + CODE"}});
  static const int contexts[] = {CTX_FIND, CTX_FIND_RECORD, CTX_FORMULA_FIELD, CTX_REPORT};
  const auto head = static_cast<unsigned char>(data[0]);
  const int ctx = contexts[head % 4];
  const std::string text(data.substr(1, 250));

  CompileDefaults d;
  d.width = static_cast<int16_t>(head >> 2);
  const Compiled c = compile_formula(text, ctx, ft, d);
  if (c.error < 0 || c.error > 2) return "compile error flag out of range";
  if (c.error == 1 && c.message.empty()) return "invalid formula without a message";
  if (c.nconst < 3 || c.nconst > CONSTSLOTS) return "constant slots out of range";

  // A short record as well as a full one: the evaluator must not read past either.
  const std::string full =
      "SMITH               "
      "   12.50"
      "09-15-88"
      "123-4"
      "     25.00"
      "SMITH123-4                    \r";
  const std::string record = head & 0x80 ? full.substr(0, 11) : full;
  EvalInput in;
  in.record = record;
  in.record_number = 7;
  in.now = DateTime{1999, 12, 31, 23, 59, 59};
  static const std::vector<std::string> index = {"", "SMI", "", "", "", "", ""};
  if (head & 0x40) in.index_copy = &index;
  in.first_of_search = (head & 0x20) != 0;
  Evaluator ev;
  EvalResult out;
  evaluate(ev, c, in, out);
  if (out.error < 0 || out.error > 2) return "evaluation error flag out of range";
  if (out.error == 1 && out.message.empty()) return "evaluation error without a message";
  if (out.error == 2 && out.text != "ERROR") return "failed computation not shown as ERROR";
  if (out.error == 0 && ctx <= 4 && out.kind != ResultKind::TRUTH) return "criteria not a truth";

  // The same text again through the cache gives the same outcome.
  FormulaCache cache;
  const Compiled& again = compile(cache, text, ctx, ft, d);
  if (again.error != c.error || again.message != c.message || again.code.size() != c.code.size())
    return "cached compile differs";
  return {};
}

}  // namespace tc
