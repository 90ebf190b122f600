// Numbering a new record, with the ATTENTION screen for a SMALL index that has no number left.
#pragma once

#include <optional>

#include "common/indexfile.h"
#include "main/ctc.h"
#include "ui/ui.h"

namespace tc {

// The ATTENTION screen: record numbers of a SMALL index stop at 32767. Waits for a key.
void record_limit_screen(Ui& ui);

// The number and index entry the next added record gets, with data and index files opened for
// it; nullopt when no record may be added: the ATTENTION screen was shown for a SMALL index, or
// the record count cannot grow any further (a beep).
std::optional<NewRecord> new_record_number(Ui& ui, MainState& st);

}  // namespace tc
