// What the companion programs (tc-exp, tc-srch, tc-rpt) share: the database TC-MAIN hands them
// (the two files opened for reading, the session lock, the journal of the last run that changed
// the database), and the shell around each one's menu: start-up, error trap, way back.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "common/datafile.h"
#include "common/errors.h"
#include "common/indexfile.h"
#include "common/journal.h"
#include "common/session_lock.h"
#include "screens/error_trap.h"
#include "ui/allsubs.h"
#include "ui/keys.h"
#include "ui/program-flow.h"
#include "ui/ui.h"

namespace tc {

// The part of a companion program's state that holds the database; close_files closes the two
// files (they stay ready to be opened again).
struct CompanionState : ProgramSeams {
  CompanionState();
  CompanionState(const CompanionState&) = delete;
  CompanionState& operator=(const CompanionState&) = delete;

  // Opened at start for reading; a run that changes records opens them for writing itself.
  std::unique_ptr<DataFile> dta;
  std::unique_ptr<IndexFile> idx;
  // Held on from TC-MAIN and handed back with the database.
  SessionLock lock;
};

// DATAPATH + BASENAME + ".UND" as a host path: the journal of the last run that changed the
// database (an import, a replace, a deletion).
std::string run_journal_path(Ui& ui);
// That journal with the data and index files it puts back.
ImportPaths run_journal_files(Ui& ui);
// Whether the last run was of this kind and finished, so that it can be undone.
bool run_undoable(Ui& ui, JournalKind kind);

// Takes up the database at start: refused while a definition change is unfinished (TC-MAIN
// settles it), a run a crash left unfinished put back first (only where this session may
// change the database: in another it may still be going), then both files opened for reading
// and the records counted again. nullopt when the database is ready; else the message to show
// before handing back to TC-MAIN (empty when the program's trap has shown the failure).
// journal_guard runs the put-back under the program's guard and says false when the user gave
// up; open_trap shows an opening failure other than a missing file.
std::optional<std::string> open_companion_database(
    Ui& ui, CompanionState& st,
    const std::function<bool(const std::function<void()>&)>& journal_guard,
    const std::function<void(const TcError&)>& open_trap);

// Where a companion program hands the user back to in TC-MAIN: its main menu, or Find Records
// (REPEATCHOICE with CHOICEKEY "3") for the program started from there.
enum class CompanionReturn { MainMenu, FindRecords };

// Leaves for TC-MAIN with the database the hand-over names; returns, with the files closed, when
// TC-MAIN is missing and the user gave up.
void companion_back(Ui& ui, CompanionState& st, CompanionReturn to);
// Row 25 with the notice colour: where the trap speaks and waits for a key.
int companion_message(Ui& ui, const std::string& text);
// Without its database the program has nothing to work on: the files closed, message (if any)
// shown on a clear screen, and TC-MAIN takes over again.
void companion_give_back(Ui& ui, CompanionState& st, const std::string& message,
                         CompanionReturn to);
// The screen cleared and the session lock taken over from TC-MAIN, so that it goes back with the
// database.
void companion_take_over(Ui& ui, CompanionState& st);
bool companion_files_open(const CompanionState& st);

// A key of a companion program's menu: its digit and, where it has one, its letter.
template <class Choice>
struct MenuKey {
  char digit;
  char letter;  // 0: none
  Choice choice;
};

// The choice a menu key (upper-cased) makes among keys, if any.
template <class Choice, size_t N>
std::optional<Choice> menu_key_choice(int k, const MenuKey<Choice> (&keys)[N]) {
  if (key::extended(k)) return std::nullopt;
  const char c = static_cast<char>(k);
  for (const MenuKey<Choice>& m : keys)
    if (c == m.digit || (m.letter != 0 && c == m.letter)) return m.choice;
  return std::nullopt;
}

// The shell of one companion program, made of what tells them apart: its trap's operations (Op,
// which names the steps Other, Open, Journal, Read and Write), what is thrown to leave for its
// menu (BackToMenu) and to end it (End, with its status), and where it hands back to.
template <class Op, class BackToMenu, class End>
struct CompanionShell {
  CompanionReturn to;
  // Why the program cannot take up the database handed over (empty when it can); may be null.
  std::string (*refusal)(const HANDOVER& h) = nullptr;

  void trap(Ui& ui, const TcError& e, Op op) const {
    show_trap(ui, companion_message, e, static_cast<int>(op));
  }

  // Runs fn; a TcError goes to the trap for op, a disk that is not ready on a Read or Write step
  // asks to correct it and retries; given up, BackToMenu is thrown.
  void guard(Ui& ui, Op op, const std::function<void()>& fn) const {
    const bool retry = op == Op::Read || op == Op::Write;
    if (!run_trapped(ui, companion_message, static_cast<int>(op), retry, fn)) throw BackToMenu{};
  }

  [[noreturn]] void give_back(Ui& ui, CompanionState& st, const std::string& message) const {
    companion_give_back(ui, st, message, to);
    throw End{1};
  }

  // Takes up the database TC-MAIN handed over, or hands it back.
  void open(Ui& ui, CompanionState& st) const {
    if (refusal) {
      const std::string why = refusal(ui.ho);
      if (!why.empty()) give_back(ui, st, why);
    }
    const auto failed = open_companion_database(
        ui, st,
        [&](const std::function<void()>& fn) {
          try {
            guard(ui, Op::Journal, fn);
            return true;
          } catch (const BackToMenu&) {
            return false;
          }
        },
        [&](const TcError& e) { trap(ui, e, Op::Open); });
    if (failed) give_back(ui, st, *failed);
  }

  // Leaves for TC-MAIN; still here (TC-MAIN missing and the user gave up), the database is taken
  // up again.
  void hand_back(Ui& ui, CompanionState& st) const {
    companion_back(ui, st, to);
    open(ui, st);
  }

  // The program's menu until a choice is made. draw() shows it; pick(k, redraw) says what a key
  // other than Enter and Esc chose: nullopt beeps, unless pick has said why itself and set
  // redraw. Esc hands back to TC-MAIN and, still here, shows the menu again.
  template <class Choice, class Draw, class Pick>
  Choice menu(Ui& ui, CompanionState& st, const Draw& draw, const Pick& pick) const {
    for (;;) {
      draw();
      for (bool redraw = false; !redraw;) {
        SETCURSOR(ui, 24, 45);
        const int k = WAITKEYUP(ui);
        if (k == key::ENTER) continue;
        if (k == key::ESC) {
          hand_back(ui, st);
          redraw = true;
          continue;
        }
        if (const std::optional<Choice> c = pick(k, redraw)) return *c;
        if (!redraw) error_beep(ui);
      }
    }
  }

  // A menu with a row for undoing the last run of kind: draw(ui, undo) shows it, with that row
  // only while the run can be undone, and the key of Choice::Undo works only then.
  template <class Choice, size_t N>
  Choice menu_with_undo(Ui& ui, CompanionState& st, JournalKind kind, void (*draw)(Ui&, bool),
                        const MenuKey<Choice> (&keys)[N]) const {
    bool undo = false;
    return menu<Choice>(
        ui, st,
        [&] {
          undo = run_undoable(ui, kind);
          draw(ui, undo);
        },
        [&](int k, bool&) {
          const std::optional<Choice> c = menu_key_choice(k, keys);
          return c == Choice::Undo && !undo ? std::nullopt : c;
        });
  }

  // Start-up from the hand-over: without STARTMARK the program ends at once.
  void start(Ui& ui, CompanionState& st) const {
    if (!ui.ho.STARTMARK) throw End{0};
    companion_take_over(ui, st);
    open(ui, st);
  }

  // One turn of the program's loop: fn, its errors trapped, then the files opened again if a
  // step given up left them closed (and a run put back half way finished, as on start-up).
  template <class Fn>
  void step(Ui& ui, CompanionState& st, Fn&& fn) const {
    try {
      fn();
    } catch (const BackToMenu&) {
    } catch (const TcError& e) {
      trap(ui, e, Op::Other);
    }
    if (!companion_files_open(st)) open(ui, st);
  }
};

}  // namespace tc
