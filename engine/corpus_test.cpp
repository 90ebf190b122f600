// Replays every corpus file of the formula fuzz target through compile and evaluate, as the target does.
#include <gtest/gtest.h>

#include <string>

#include "fuzz/corpus_replay.h"
#include "fuzz/formula_check.h"

namespace tc {
namespace {

TEST(FormulaCorpus, EverySeedHoldsTheFuzzInvariants) {
  replay_corpus(TC_FORMULA_CORPUS, [](const std::string& input) { return check_formula_input(input); });
}

}  // namespace
}  // namespace tc
