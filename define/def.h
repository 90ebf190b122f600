// TC-DEF: the definition program. It edits the FIELDTABLE received in HANDOVER, paints the entry
// screen, writes the header (converting the records when field lengths change) and hands the
// database back to TC-MAIN.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "common/fieldtable.h"
#include "common/session_lock.h"
#include "ui/program-flow.h"
#include "ui/ui.h"

namespace tc {

enum class DefMode { Defining, Changing };

// Where the program was when an error reached its handler, shown as the line of "Program error
// has occurred": one number per screen.
constexpr int PLACE_START = 1;
constexpr int PLACE_FIELDS = 2;  // the field loop and entering one field
constexpr int PLACE_MENU = 3;
constexpr int PLACE_PAINT = 4;
constexpr int PLACE_SAVE = 5;
constexpr int PLACE_INDEXSIZE = 6;
constexpr int PLACE_LEAVE = 7;
constexpr int PLACE_HANDOVER = 8;

// The program-wide variables of TC-DEF that do not travel in HANDOVER.
struct DefState : ProgramSeams {
  DefMode mode = DefMode::Defining;

  // Changing mode: FLEN of every slot and RECLEN as they were when the program first entered
  // Changing mode; put back by leaving without saving and by starting over.
  bool entry_taken = false;
  std::array<int16_t, FIELDSLOTS> ENTRYLEN{};
  int16_t ENTRYRECLEN = 1;
  // FIDXLEN at entry, to tell an index length change on a database with records (REINDEX).
  std::array<int16_t, FIELDSLOTS> ENTRYIDXLEN{};
  // FTYPE at entry: an indexed field whose type changed needs its keys built again.
  std::array<int16_t, FIELDSLOTS> ENTRYTYPE{};

  std::array<std::string, FIELDSLOTS> FORMATTEXT{};  // the field list's format column
  int RUNLEN = 0;                                    // sum of FLEN of the fields defined so far
  int LISTPAGE = 1;                                  // the field list page on the screen
  // Defining mode: PAGEFIELDS is dealt 20 per page whenever the field loop hands over to the menu.
  bool deal_pages = false;
  int PLACE = PLACE_START;  // one of the PLACE_ numbers

  // The database's session lock: a definition is saved only while no other session has it.
  SessionLock lock;
};

// Thrown to end TC-DEF with an exit status (no hand-over: STARTMARK false, or the user gave up
// when TC-MAIN could not be found).
struct EndDefinition {
  int status = 0;
};

// Thrown to start the program's work again from its start (Changing mode: the entry lengths are
// put back; Defining mode: an empty definition). Caught by run_definition.
struct RestartDefinition {};

// ---- The program (define/define.cpp).

// The whole program after the hand-over was received: Start, the field loop or list, the menu,
// with the error handler around them. Ends by handing over to TC-MAIN (start_program) or by
// throwing EndDefinition.
void run_definition(Ui& ui, DefState& ds);

// The TC-DEF error handler for a failure that reached the top: disk full, path not found, any
// other error (TC-MAIN missing is handled by hand_over_to_main). Returns when the work is to
// start again (RestartDefinition semantics); otherwise hands over or throws EndDefinition.
// `where` is the failed operation; the message names the place by ds.PLACE.
void definition_error(Ui& ui, DefState& ds, int error_number, const std::string& where);

// Shows "Transferring to Main Menu" in its box, closes files and starts TC-MAIN; when TC-MAIN
// cannot be found, the "Please insert the disk with TC-MAIN program" message: Esc throws
// EndDefinition, any other key sets CREATEREQ and tries again. Does not return.
[[noreturn]] void hand_over_to_main(Ui& ui, DefState& ds);

// ---- The field definition editor (define/fields.cpp).

// Rebuilds FORMATTEXT of field f from its type, length, decimals and mask.
void build_format_text(DefState& ds, const FIELDTABLE& ft, int f);
// Draws the title rows and the given list page of the field list.
void show_list_page(Ui& ui, DefState& ds, int page);

// The leave menu. Returns true for "resume" (Enter), false for "start over" (Space, Defining
// only; the caller clears the fields). Esc leaves without saving: puts the entry lengths back,
// clears CREATEREQ and hands over to TC-MAIN (does not return).
bool leave_menu(Ui& ui, DefState& ds);

// Puts the entry lengths and RECLEN back (Changing mode). Index lengths and decimals that no
// longer fit their field's length are cut to it, and the format texts rebuilt.
void restore_entry_lengths(Ui& ui, DefState& ds);

// Leaving without saving (the leave menu's Esc): entry lengths back, CREATEREQ cleared, hand-over.
[[noreturn]] void leave_without_saving(Ui& ui, DefState& ds);

// Defining mode: enters fields from field `first` on, page by page, until an empty name or the
// 120th field; then deals PAGEFIELDS and pads the names. Returns when the menu is to follow.
void define_fields(Ui& ui, DefState& ds, int first);

// The definition menu on row 25 and its keys; leaves only by a hand-over or a throw.
[[noreturn]] void definition_menu(Ui& ui, DefState& ds);

// ---- The screen painter (define/paint.cpp).

// Field mode and text mode on FROW, FCOL, PAGEFIELDS, NPAGES and SCREENTEXT of ui.ho.FT; returns
// on F10 or Esc in field mode.
void paint_screen(Ui& ui, DefState& ds);

// ---- Saving and the index size (define/save.cpp).

// Save from the definition menu. Returns only when the definition menu is to go on, the
// definition kept (the user resumed after Esc at the length warning, there was not enough disk
// space, another session has the database, or something could not be written: said on row 25);
// otherwise it ends by handing over to TC-MAIN.
void save_definition(Ui& ui, DefState& ds);

// The index size question: toggles IDXPTRSIZE between 2 and 4 on Y.
void index_size(Ui& ui, DefState& ds);

// Whether the menu offers Length-index: IDXPTRSIZE 2, or 4 with fewer than 32768 records.
bool index_size_offered(const HANDOVER& h);

}  // namespace tc
