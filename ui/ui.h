// The screen and keyboard layer's shared state: one Ui per program, passed to every routine.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "common/files.h"
#include "common/macros.h"
#include "common/settings.h"
#include "ui/console.h"

namespace tc {

// The record the programs hand over to one another (common/handover.h). The screen layer names it
// only to bind its parts below: a ui/ file that does not include that header cannot reach the rest.
struct HANDOVER;

// GETINKEY's module state (the macro tables themselves live in the hand-over).
struct KeyboardState {
  std::string
      KEYQUEUE;     // pending keystroke bytes: one per ordinary key, 0 + scan code per extended
  int RECSLOT = 0;  // 0 idle, 1-9 recording into that slot, 100 waiting for the function key
  bool MACROSOFF = false;
  std::string RECNOCLIP;
  std::string FIELDCLIP;
  int LASTKEY = 0;
  int PREVKEY = 0;
  // Keystrokes taken off the keyboard while a box held the screen, served before the keyboard.
  std::deque<RawKey> typeahead;
};

// DIRSEARCH's search record: what the first step found, handed out one name per next step.
struct DirSearchState {
  struct Found {
    std::string name;  // upper-cased 8.3 name
    int attribute = 0;
  };
  std::vector<Found> found;
  size_t next = 0;
};

struct Ui {
  // Binds the record's parts below to h (ui/program-start.cpp).
  Ui(HANDOVER& h, Console& c, FileSystem& f);

  // The whole record, for the programs; ui/ itself uses it only to start the next program.
  HANDOVER& ho;
  // What the screen layer works on of the record: the suite's settings, and of the rest only these.
  const SETTINGS& settings;
  MacroTextSlots& MACROTEXT;  // the macros GETINKEY records and plays
  MacroKeySlots& MACROKEY;
  const int16_t& MACROCOUNT;
  const std::string& DATAPATH;  // where the screen dump and the default printer files go
  const int16_t& NPAGES;        // the record screen's pages (FT.NPAGES), for the editor's PgDn
  int16_t& KEYCODE;             // the last key WAITKEY took, handed over with the record
  Console& con;
  FileSystem& fs;
  Screen& scr() { return con.screen(); }

  // The shared print variables.
  std::string MSG;
  int MSGCOLOR = 7;

  KeyboardState kb;

  DirSearchState dirsearch;
  std::array<std::string, 3> print_jobs;  // printer output of LPT1..LPT3 waiting to be sent
};

}  // namespace tc
