// What the headless tests of every program share: scripted keys, an in-memory C: drive (/data),
// the transfer seams faked, and checks on the screen.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/handover.h"
#include "tests/fakes/headless_console.h"
#include "tests/fakes/mem_files.h"
#include "tests/fakes/screen_checks.h"
#include "tests/fakes/test_handover.h"
#include "ui/ui.h"

namespace tc {

// Thrown by the test's start_program so that a transfer ends the run.
struct Transferred {
  std::string exe;
};

enum class Ending { ScriptRanOut, Ended, Transferred };

// State: the program's state, with its program_exists and start_program seams; End: what the
// program throws to end.
template <class State, class End>
class ProgramFixture : public ::testing::Test {
 protected:
  ProgramFixture() : ui(ho, con, fs) {
    set_test_constants(ho);
    ho.NAMECHARS = "_-$";
    ho.DRIVES = {"C=/data"};
    ho.CURDRIVE = "C";
    mem.mkdirs("/data");
    st.program_exists = [this](const std::string& exe) {
      exists_checks.push_back(exe);
      return programs_present;
    };
    st.start_program = [this](const HANDOVER& h, const std::string& exe) {
      handed = h;
      // As exec() would: the next program takes the session lock over.
      if constexpr (requires { st.lock; }) st.lock.pass_on(true);
      throw Transferred{exe};
    };
    con.idle_limit = 5;  // half a second of idle polling ends a run
  }

  // Runs the program from entry until it ends, transfers or waits with the script used up.
  template <class Entry>
  Ending run_from(Entry entry) {
    try {
      entry(ui, st);
    } catch (const ScriptExhausted&) {
      return Ending::ScriptRanOut;
    } catch (const End& e) {
      ended = e;
      return Ending::Ended;
    } catch (const Transferred& t) {
      started = t.exe;
      return Ending::Transferred;
    }
    return Ending::ScriptRanOut;
  }

  // Whether the screen shows text (ASCII) from (r, c) on; the failure names what is there.
  ::testing::AssertionResult shows(int r, int c, const std::string& text) {
    return screen_shows(con, r, c, text);
  }
  // Whether the text appears anywhere on row r.
  bool on_row(int r, const std::string& text) { return con.row(r).find(text) != std::string::npos; }
  std::string row(int r) { return con.row(r); }
  uint8_t attr(int r, int c) { return con.screen().at({r, c}).attr; }
  int beeps() const { return error_beeps(con); }

  HANDOVER ho;
  HeadlessConsole con;
  MemFileSystem mem;
  FaultyFiles fs{mem};
  Ui ui;
  State st;
  bool programs_present = true;
  std::vector<std::string> exists_checks;
  std::optional<End> ended;
  std::string started;
  HANDOVER handed;  // HANDOVER as it was handed on
};

}  // namespace tc
