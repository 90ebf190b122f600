// Replays the seeds of the JSON Lines and fixed-width fuzz targets through the checks the targets
// make.
#include <gtest/gtest.h>

#include "fuzz/corpus_replay.h"
#include "fuzz/fixed_check.h"
#include "fuzz/jsonl_check.h"

namespace tc {
namespace {

TEST(JsonlCorpus, EverySeedHoldsTheFuzzInvariants) {
  replay_corpus(TC_JSONL_CORPUS, check_jsonl_input);
}

TEST(FixedCorpus, EverySeedHoldsTheFuzzInvariants) {
  replay_corpus(TC_FIXED_CORPUS, check_fixed_input);
}

}  // namespace
}  // namespace tc
