// Fuzz target: formula texts through the compiler and the evaluator in every context.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "common/fieldtable.h"
#include "engine/compiler.h"
#include "engine/evaluator.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

// The first byte picks the context and the record; the rest, up to 250 characters, is the text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tc;
  if (size == 0) return 0;
  static const FIELDTABLE ft = make_field_table({{"NAME", TYPE_C, 20},
                                                 {"AMOUNT", TYPE_N, 8, 0, 2},
                                                 {"BORN", TYPE_D, 8, 0, 0, "  -  -  "},
                                                 {"CODE", TYPE_U, 5, 0, 0, "###-#"},
                                                 {"TOTAL", TYPE_F, 10, 0, 2, "AMOUNT * 2"},
                                                 {"NOTE", TYPE_T, 30, 0, 0, "NAME + CODE"}});
  static const int contexts[] = {CTX_FIND, CTX_FIND_RECORD, CTX_FORMULA_FIELD, CTX_REPORT};
  const int ctx = contexts[data[0] % 4];
  const std::string text(reinterpret_cast<const char*>(data) + 1, std::min<size_t>(size - 1, 250));

  CompileDefaults d;
  d.width = static_cast<int16_t>(data[0] >> 2);
  const Compiled c = compile_formula(text, ctx, ft, d);
  check(c.error >= 0 && c.error <= 2);
  check(c.error != 1 || !c.message.empty());
  check(c.nconst >= 3 && c.nconst <= CONSTSLOTS);

  // A short record as well as a full one: the evaluator must not read past either.
  const std::string full =
      "SMITH               "
      "   12.50"
      "09-15-88"
      "123-4"
      "     25.00"
      "SMITH123-4                    \r";
  const std::string record = data[0] & 0x80 ? full.substr(0, 11) : full;
  EvalInput in;
  in.record = record;
  in.record_number = 7;
  in.now = DateTime{1999, 12, 31, 23, 59, 59};
  static const std::vector<std::string> index = {"", "SMI", "", "", "", "", ""};
  if (data[0] & 0x40) in.index_copy = &index;
  in.first_of_search = (data[0] & 0x20) != 0;
  Evaluator ev;
  EvalResult out;
  evaluate(ev, c, in, out);
  check(out.error >= 0 && out.error <= 2);
  check(out.error != 1 || !out.message.empty());
  check(out.error != 2 || out.text == "ERROR");
  if (out.error == 0 && ctx <= 4) check(out.kind == ResultKind::TRUTH);

  // The same text again through the cache gives the same outcome.
  FormulaCache cache;
  const Compiled& again = compile(cache, text, ctx, ft, d);
  check(again.error == c.error && again.message == c.message && again.code.size() == c.code.size());
  return 0;
}
