// TC-SORT's screens: the field list, the two questions, the progress line and the way back.
#pragma once

#include <functional>
#include <string>

#include "common/errors.h"
#include "common/session_lock.h"
#include "sort/rebuild.h"
#include "ui/program-flow.h"
#include "ui/ui.h"

namespace tc {

// The few program-wide variables of TC-SORT.
struct SorterState : ProgramSeams {
  int page = 1;  // the page of the field list on the screen
  // The database's session lock, held on from the program that started this one and handed back.
  SessionLock lock;
};

// Thrown when the user gives up on a return program that cannot be found.
struct EndSorter {
  int status = 1;
};

// The whole program after the hand-over was received: asks for the field and the direction,
// sorts (unless another session has the database open: then it says so and sorts nothing), and
// starts RETURNPROG with the hand-over. Returns only when start_program returned.
void run_sorter(Ui& ui, SorterState& st);

// Fields per page of the field list, and its pages for a field table (at least 1).
constexpr int LISTROWS = 10;
int field_list_pages(const FIELDTABLE& ft);

// The title, the field list on page st.page, the database lines and the key line.
void draw_sort_screen(Ui& ui, SorterState& st);
// The field list panel with page `page` (1-based) of the fields: number, name, type, length.
void draw_field_list(Ui& ui, int page);

// The field number to sort on (1..NFIELDS), or 0 for Esc. Invalid numbers beep and ask again;
// PgUp and PgDn page the field list meanwhile.
int ask_sort_field(Ui& ui, SorterState& st);
// 1 ascending ("A" or Enter), 0 descending ("D"), -1 for Esc; other keys beep.
int ask_sort_direction(Ui& ui);

// Sorts with a progress line; a failure is shown (the disk-full screen, or a message naming the
// error) and gives false with HANDOVER unchanged.
bool sort_database(Ui& ui, const SortChoice& choice);
void show_sort_failure(Ui& ui, const TcError& e);

// The executable RETURNPROG names: "tc-lbl" for "TC-LBL.EXE", otherwise "tc-main".
std::string return_program(const std::string& RETURNPROG);
// Shows the transfer box and starts the return program with the hand-over. When it cannot be
// found, asks for its disk: Esc throws EndSorter, any other key tries again.
void return_to_caller(Ui& ui, SorterState& st);

}  // namespace tc
