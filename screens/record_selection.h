// Record Selection: which records a run works on, ALL, one record number or criteria, in the
// look of the find screen (the field list panel, the criteria help, the criteria line).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "ui/ui.h"

namespace tc {

enum class SelMode { All, One, Criteria };

struct RecordChoice {
  SelMode mode = SelMode::All;
  int64_t record = 0;  // SelMode::One: the record number
};

// Draws the screen with `prompt` left of the criteria line ("Print all records where:"; at most
// 25 characters, the line starts at column 27) and edits `criteria` until it is accepted: "ALL"
// in any case, a record number ("12" or "#12") of the database, or criteria that compile and
// pass a blank record. Refused criteria are shown on row 25 and edited again. `criteria` keeps
// the last text entered other than a record number, accepted or not, so the next visit offers
// it. nullopt on Esc.
std::optional<RecordChoice> select_records(Ui& ui, std::string& criteria,
                                           const std::string& prompt);

}  // namespace tc
