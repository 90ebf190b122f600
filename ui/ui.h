// The screen and keyboard layer's shared state: one Ui per program, passed to every routine.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "common/files.h"
#include "common/handover.h"
#include "ui/console.h"

namespace tc {

// GETINKEY's module state (the macro tables themselves live in HANDOVER).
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
  Ui(HANDOVER& h, Console& c, FileSystem& f) : ho(h), settings(h), con(c), fs(f) {}

  // The whole record, for the programs. The screen layer reads the suite's settings through
  // `settings`, and of the rest only the macro tables, DATAPATH and the field table.
  HANDOVER& ho;
  const SETTINGS& settings;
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
