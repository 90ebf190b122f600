// The error trap the companion programs share, checked through one program's guard: the same
// cases for each, run under that program's own operations.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/errors.h"
#include "tests/fakes/headless_console.h"
#include "ui/keys.h"
#include "ui/ui.h"

namespace tc {

// Op names its steps Other, Write and Read as the program's trap does; guard is the program's
// guard (exp_guard, srch_guard, ...), run on ui and st.
template <class State, class Op>
using ProgramGuard = void (*)(Ui&, State&, Op, const std::function<void()>&);

// Each error's message waits for a key, then the guard gives the step up for the menu
// (BackToMenu); the step is tried once each time. media: a step that is not retried; numbered:
// a step whose number program_error shows.
template <class BackToMenu, class State, class Op>
void expect_trap_messages_end_at_menu(HeadlessConsole& con, Ui& ui, State& st,
                                      ProgramGuard<State, Op> guard, Op media, Op numbered,
                                      const char* program_error) {
  struct Case {
    int number;
    Op op;
    const char* message;
  };
  const Case cases[] = {
      {ERR_DISK_FULL, Op::Write, "Sorry, the Data Disk is full, can't save"},
      {ERR_DEVICE_IO, Op::Other, "Disk I/O error has occurred"},
      {ERR_MEDIA, media, "Disk I/O error has occurred"},
      {ERR_DEVICE_FAULT, Op::Other, "Printer not ready"},
      {ERR_FILE_EXISTS, numbered, program_error},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    int calls = 0;
    const std::function<void()> fail = [&] {
      ++calls;
      throw TcError(c.number, "test");
    };
    EXPECT_THROW(guard(ui, st, c.op, fail), ScriptExhausted);  // the message waits
    EXPECT_TRUE(con.row(25).find(c.message) != std::string::npos) << con.row(25);
    con.type(" ");
    EXPECT_THROW(guard(ui, st, c.op, fail), BackToMenu);
    EXPECT_EQ(calls, 2);
  }
}

// A disk that is not ready on a Write step: corrected, the step runs again; on a Read step, Esc
// gives it up.
template <class BackToMenu, class State, class Op>
void expect_not_ready_retried_until_esc(HeadlessConsole& con, Ui& ui, State& st,
                                        ProgramGuard<State, Op> guard) {
  int calls = 0;
  con.type(" ");  // corrected: the second try works
  guard(ui, st, Op::Write, [&] {
    if (++calls == 1) throw TcError(ERR_DISK_NOT_READY, "test");
  });
  EXPECT_EQ(calls, 2);
  con.press(key::ESC);
  EXPECT_THROW(guard(ui, st, Op::Read, [] { throw TcError(ERR_DISK_NOT_READY, "test"); }),
               BackToMenu);
}

}  // namespace tc
