// Quick scan: the records as a table of up to eight chosen fields.
#pragma once

#include <vector>

#include "ui/ui.h"

namespace tc {

struct MainState;
enum class Place;

// The quick scan's state; it lives in MainState as `scan`.
struct ScanState {
  std::vector<int> SCANFIELDS;
  int SCANTOP = 0;
  int SCANROW = 1;
  bool SCANSHOWDEL = false;
};

// Quick scan from the Find Records menu: choosing the columns, then the table.
Place quick_scan(Ui& ui, MainState& st);

}  // namespace tc
