// The formula compiler: English-like formula text to a compact postfix program.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/fieldtable.h"
#include "engine/format.h"

namespace tc {

// Compilation contexts: the two find contexts are 4 or less, the others above 4.
constexpr int CTX_FIND = 1;
constexpr int CTX_FIND_RECORD = 2;
constexpr int CTX_FORMULA_FIELD = 5;
constexpr int CTX_REPORT = 6;

// Typed in a formula, this character stands for THROUGH; the other one is ignored outside quotes.
constexpr char THROUGH_CHAR = ':';
constexpr char IGNORED_CHAR = '?';

constexpr int CONSTSLOTS = 37;   // constant slots 1..37 (slot 0 unused)
constexpr int SUBEXPRMAX = 37;   // sub-expressions of one compilation
constexpr int SLOT_OMITTED = 1;  // reserved: left-out arguments, missing ELSE
constexpr int SLOT_NO_THEN = 3;  // reserved: missing THEN part

// Operator, IF and function codes. The order is binding: the compiler's precedence and range
// tests depend on it.
enum FormulaOp : uint8_t {
  OP_NONE = 0,  // an operand in a compiled program
  IF_COND,
  IF_THEN,
  IF_ELSE,
  OPS_LOW,
  THROUGH,
  OR,
  OP_SPARE1,
  AND,
  NOT,
  CMP_LOW,
  EQ,
  NE,
  GT,
  LT,
  GE,
  LE,
  CONTAINS,
  NOTCONTAINS,
  SOUNDSLIKE,
  OP_SPARE2,
  BEFORE,
  AFTER,
  CMP_HIGH,
  PLUS,
  MINUS,
  MOD,
  TIMES,
  DIVIDE,
  POWER,
  OPS_HIGH,
  // One-argument functions (the last group only as argument-less words).
  FN1_LOW,
  FN_ABS,
  FN_ASC,
  FN_ATN,
  FN_CHR,
  FN_COS,
  FN_DAYABBV,
  FN_DAYNAME,
  FN_EXP,
  FN_FIX,
  FN_GENDATE,
  FN_INT,
  FN_LCASE,
  FN_LEN,
  FN_LOG,
  FN_LTRIM,
  FN_MONTHABBV,
  FN_MONTHNAME,
  FN_PROPER,
  FN_RTRIM,
  FN_SGN,
  FN_SIN,
  FN_SPACE,
  FN_SQR,
  FN_TAN,
  FN_TRIM,
  FN_UCASE,
  FN_VAL,
  FN_DAY,
  FN_MONTH,
  FN_YEAR,
  FN_TODAY,
  FN_TIME,
  FN_MILTIME,
  FN_YYMMDD,
  FN_RANDOM,
  FN_BLANKLINE,
  FN_NEWPAGE,
  FN_NOLINEFEED,
  FN_NOPRINT,
  FN1_HIGH,
  FN2_LOW,
  FN_AGE,
  FN_CENTER,
  FN_INSTR,
  FN_LEFT,
  FN_LJUST,
  FN_REPEAT,
  FN_RIGHT,
  FN_RJUST,
  FN_ROUND,
  FN_SUM,
  FN2_HIGH,
  FN3_LOW,
  FN_GRAPH,
  FN_MID,
  FN3_HIGH,
};

constexpr bool is_comparison(int op) { return op > CMP_LOW && op < CMP_HIGH; }
constexpr bool is_binary(int op) { return op > OPS_LOW && op < OPS_HIGH; }
constexpr int arity(int op) {
  return op > FN1_LOW && op < FN1_HIGH   ? 1
         : op > FN2_LOW && op < FN2_HIGH ? 2
         : op > FN3_LOW && op < FN3_HIGH ? 3
                                         : 0;
}

// Format options collected from the formula's words; they start as the caller's defaults.
struct FormulaFormat {
  int16_t DECIMALS = 0;  // DECIMALS_FLOATING means floating
  bool DOLLAR = false;
  bool COMMAS = false;
  bool PARENS = false;
  bool NOZEROS = false;
  int16_t JUSTIFY = 0;  // 0 default, 1 left, 2 right, 3 centred
  bool ADDONLY = false;
  bool operator==(const FormulaFormat&) const = default;
};

// What a compilation starts from: the format defaults and, for formula fields, the target field.
struct CompileDefaults {
  FormulaFormat format;
  int16_t width = 0;  // the target field's FLEN: default width of LJUST, RJUST and CENTER
  int16_t type = 0;   // the target field's FTYPE
  bool operator==(const CompileDefaults&) const = default;
};

struct Constant {
  double number = 0;
  std::string text;
};

// One step of a compiled program: an operand (op OP_NONE) or a code. Operands: kind 0 with
// value 1..37 a numeric constant slot, 104..137 or 204..237 a text constant slot + 100 or + 200;
// kind 1 with value 0 the record number, 1..NFIELDS a field. jump: for IF_COND the step after
// the matching IF_THEN, for IF_THEN the step after the matching IF_ELSE.
struct Instr {
  uint8_t op = OP_NONE;
  uint8_t kind = 0;
  bool exact = false;  // the EXACTLY flag
  int16_t value = 0;
  int16_t jump = 0;
};

// Where a field lies in a record, and how its value reads.
struct FieldSlot {
  int16_t offset = 0;
  int16_t len = 0;
  int16_t type = 0;
  int16_t idxlen = 0;  // FIDXLEN: how much of the field the index key holds
};

// A compiled formula: error 0 with its program, 1 (invalid, message set) or 2 (an arithmetic
// failure: the result is "ERROR").
struct Compiled {
  int error = 0;
  std::string message;
  std::vector<Instr> code;
  std::array<Constant, CONSTSLOTS + 1> consts{};
  int nconst = 3;  // highest slot in use
  FormulaFormat format;
  int context = CTX_FIND;
  CompileDefaults defaults;
  std::vector<FieldSlot> fields;  // by field number, [0] unused
  int first_key_field = 0;        // the field whose part opens the index key, 0 none
  std::u16string postfix;         // the final postfix text (codes and tokens), for inspection
};

// Compiles text in context ctx against the field table; never throws for any text.
Compiled compile_formula(std::string_view text, int ctx, const FIELDTABLE& ft,
                         const CompileDefaults& defaults);

// The last successful compilation and the text it came from.
struct FormulaCache {
  std::string text;
  int context = 0;
  CompileDefaults defaults;
  uint64_t table_print = 0;
  bool valid = false;
  // Set by a caller whose field table keeps its fields while the cache is used (its own copy):
  // the table is then not looked at again to tell whether it changed.
  bool table_fixed = false;
  // Set by a caller that compiles one text, in one context with the same defaults, for as long
  // as the cache is used (a run over many records): once compiled it is returned unexamined.
  bool text_fixed = false;
  Compiled compiled;
  // Empties the kept text so that the next compile starts afresh.
  void forget() { valid = false; }
};

// compile with the cache: the same text (in the same context, with the same defaults and field
// table) returns the kept result; an error empties the cache. The reference stays valid until
// the next call.
const Compiled& compile(FormulaCache& cache, std::string_view text, int ctx, const FIELDTABLE& ft,
                        const CompileDefaults& defaults);

// The postfix text in readable form: operands as [C4] (constant), [T104] (text), [F2] (field),
// [-T104] with EXACTLY; codes by name (EQ, IF_COND, LEFT ...), separated by blanks.
std::string describe(const Compiled& c);

// The name of a code, for describe and for tests.
const char* op_name(int op);

// The value of a text read as a number: leading blanks, sign, digits, point, exponent; 0 when it
// does not read as one. An overflowing value is infinite.
double text_value(std::string_view s);

// A number written out and trimmed, as results and intermediate values hold it.
std::string number_string(double n);

}  // namespace tc
