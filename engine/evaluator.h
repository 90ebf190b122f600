// The formula evaluator: runs a compiled formula against one record.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/datetime.h"
#include "engine/compiler.h"
#include "engine/soundex.h"

namespace tc {

// What one evaluation reads besides the compiled formula.
struct EvalInput {
  std::string_view
      record;  // the record buffer: fields at their offsets, as the data file holds them
  double record_number = 0;  // in CTX_FIND with an index copy, 0 when the entry's is unknown
  // The index copy of a find, by field number (the first FIDXLEN characters of each field);
  // when given in CTX_FIND only the pre-screen runs.
  const std::vector<std::string>* index_copy = nullptr;
  // The first evaluation of a new search (the pre-screen then keeps empty operands and lengths).
  bool first_of_search = false;
  // False when the caller formats a number result itself: its text and width are left empty.
  bool number_text = true;
  DateTime now;
};

// One operand or intermediate value. An operand read from the record or a constant borrows its
// text (view) instead of copying it: the record and the program outlive the evaluation.
struct Value {
  double number = 0;
  std::string text;       // the text when not borrowed
  std::string_view view;  // the text when borrowed
  bool borrowed = false;
  int len = 0;
  ResultKind kind = ResultKind::NUMBER;
  bool exact = false;    // carries the EXACTLY flag
  bool omitted = false;  // the reserved constant OMITTED
  int field = -1;        // the field it was read from (0 the record number), -1 none
  bool stale = false;    // a computed number whose text and len are not yet written
  bool unread = false;   // a text whose number is read from it only when asked (number_of)
  std::string_view str() const { return borrowed ? view : std::string_view(text); }
};

// What an evaluation in CTX_FIND on the index copy tells the search loop.
struct Prescreen {
  bool SCREENSKIPPED = false;  // the index cannot decide: judge the record itself
  std::string SEEKKEY;         // FIELD = constant on the first key field: the constant
  int SEEKFIELD = 0;           // the field SEEKKEY belongs to, 0 when it is empty
  int EQFIELD = 0;             // FIELD = non-empty constant: the field and the constant
  std::string EQTEXT;
};

// The result of an evaluation. error: 0 none, 1 invalid (message set), 2 computation failed
// (number 0, text "ERROR").
struct EvalResult {
  double number = 0;
  std::string text;
  ResultKind kind = ResultKind::NUMBER;
  int width = 0;
  int error = 0;
  std::string message;
  Prescreen screen;  // rewritten by every evaluation in CTX_FIND with an index copy
};

// Scratch and state an evaluation reuses from record to record, so that the inner loop does not
// allocate once the texts have grown to their size.
struct Evaluator {
  std::vector<Value> stack;
  Value remembered;  // the left operand of the last comparison (for OR)
  int remembered_op = 0;
  Value scratch, spare;  // a step's result; the put-back left operand of OR
  uint64_t random_state = 0x2545F4914F6CDD1Dull;
  SoundMemo sound;
  bool BLANKLINEFLAG = false, NEWPAGEFLAG = false, NOLFFLAG = false, NOPRINTFLAG = false;
};

// Evaluates c against in and writes out. In CTX_FIND with an index copy only the pre-screen
// runs: a single comparison is decided on the index values, anything else is true with
// SCREENSKIPPED set. On error 2 (or an unexpected failure) the cache, when
// given, forgets its text so that the next compile starts afresh.
void evaluate(Evaluator& ev, const Compiled& c, const EvalInput& in, EvalResult& out,
              FormulaCache* cache = nullptr);

}  // namespace tc
