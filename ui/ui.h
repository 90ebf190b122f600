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

// The line editor's request block (see ui/editor.h).
struct EditRequest {
  int EDROW = 1, EDCOL = 1;
  int EDMAX = 1;
  int EDWIDTH = 0;
  int EDSCROLL = 1;
  bool EDKEEPSCROLL = false;
  std::string EDALLOWED;
  std::string EDTEXT;
  bool EDKEEP = false;
  int EDPOS = 0;
  int EDLEN = 0;
  int EDCURSOR = 0;
  bool EDNUMERIC = false;
  double EDVALUE = 0;
  int EDMARKCOLOR = 0;
  int EDFIELDNO = 0;
  // Context switches set by the record and find screens.
  bool EDSHOWCOL = false;
  bool EDLABELKEY = false;
  bool EDFINDKEY = false;
  bool EDPAGING = false;
  bool EDARROWPAGING = false;  // with EDPAGING, Up and Down page as PgUp and PgDn do
  int EDFIELDKEY = 0;
  bool AUTOADVANCE = false;
  // Further keys that end the edit, and characters that end it when typed into an empty field;
  // both are left in K and reset on exit.
  std::vector<int> EDENDKEYS;
  std::string EDLEADKEYS;
  bool insert = false;  // insert mode of the running edit
};

// What the record screen lends the editor: paging, the replicate source and the record number.
struct EditorHooks {
  int current_page = 1;
  int page_count = 1;
  std::function<void(int page)> show_page;           // draws another page of the record screen
  std::function<std::string(int field)> last_value;  // LASTVALUES of a field, for replicate
  std::function<std::string()> record_number_text;   // the current record number as text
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

  // The shared key variable of WAITKEY: the code, its character, and the extended-key flag.
  int K = 0;
  std::string KS;
  bool EXTENDED = false;

  KeyboardState kb;
  EditRequest ed;
  EditorHooks hooks;

  DirSearchState dirsearch;
  std::array<std::string, 3> print_jobs;  // printer output of LPT1..LPT3 waiting to be sent
};

}  // namespace tc
