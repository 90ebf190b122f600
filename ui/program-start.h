// The start and the end every program of the suite shares: receive the hand-over, take the
// terminal, run, give the terminal back.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "common/files.h"
#include "common/handover.h"
#include "common/handover_io.h"
#include "common/session_lock.h"
#include "ui/console.h"
#include "ui/ui.h"

namespace tc {

// Fills ho from the hand-over and opens the terminal into con. Returns the exit status to end with
// at once: 0 without a hand-over or with STARTMARK false (silently; a malformed hand-over after a
// line on standard error), 2 when the terminal cannot be used. nullopt: the program runs.
std::optional<int> begin_program(const char* name, HANDOVER& ho, std::unique_ptr<Console>& con);

// The farewell a quit dialog leaves on the screen, in two colours.
inline constexpr const char* kTerminationText = "Tallycrafter normal termination.  ";
inline constexpr const char* kReminderText = "(Remember to make backups)";
// Clears the screen in the exit colours and shows the farewell.
void show_farewell(Ui& ui);

// A program's main(): run(ui, state) ends by throwing End (its status, and for the programs with
// a quit dialog whether the suite ended normally). The terminal is restored whatever the end; a
// normal termination's farewell is repeated as a line, because the full-screen one vanishes with
// the terminal's alternate screen. after(ho, status) may add a line of its own. QuitRequested
// from a wait for a key ends the program, and so the suite, with status 0.
template <class State, class End, class Run>
int run_program(const char* name, Run run, void (*after)(const HANDOVER&, int status) = nullptr) {
  HANDOVER ho;
  std::unique_ptr<Console> con;
  if (auto status = begin_program(name, ho, con)) return *status;
  Ui ui(ho, *con, host_files());
  State st;
  st.program_exists = program_exists;
  st.start_program = [&st](const HANDOVER& h, const std::string& exe) {
    // The database's session lock goes along, so it is never free between two programs.
    if constexpr (requires { st.lock; }) {
      const PassOn pass(st.lock);
      exec_program(h, exe);
    } else {
      exec_program(h, exe);
    }
  };
  int status = 0;
  bool farewell = false;
  try {
    run(ui, st);
  } catch (const End& end) {
    status = end.status;
    if constexpr (requires { end.normal_termination; }) farewell = end.normal_termination;
  } catch (const QuitRequested&) {
    // Asked at the terminal-size message: the suite ends here, handing over to no other program.
  }
  con->restore();
  if (farewell) std::printf("%s%s\n", kTerminationText, kReminderText);
  if (after) after(ho, status);
  return status;
}

}  // namespace tc
