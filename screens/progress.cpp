/*
 * Draws a fixed box for a long pass and rewrites its centred count line on each update, which also
 * drains the keyboard: Esc sets the stop flag and other keys are queued as type-ahead.
 * show_summary puts up a centred box of result lines and waits on the message line.
 */
#include "screens/progress.h"

#include <algorithm>
#include <string>
#include <vector>

#include "common/handover.h"
#include "ui/allsubs.h"
#include "ui/keys.h"

namespace tc {

ProgressBox::ProgressBox(Ui& ui, const std::string& title, int64_t total)
    : ui_(ui), total_(total) {
  const HANDOVER& h = ui.ho;
  BOX(ui, kTop, kLeft, kWidth, kHeight, h.BOXCOLOR, true);
  const std::string t = title.substr(0, kWidth - 4);
  print_at(ui, kTop + 1, kLeft + (kWidth - static_cast<int>(t.size())) / 2, t, h.PROMPTCOLOR);
  PRINTKEYS(ui, "Press <Esc> to stop", kTop + 3, kLeft + (kWidth - 19) / 2, h.BOXCOLOR,
            h.PROMPTCOLOR);
  // The box opens showing a count of 0.
  update(0);
}

bool ProgressBox::update(int64_t done) {
  const HANDOVER& h = ui_.ho;
  std::string line = std::to_string(done);
  if (total_ > 0) {
    // The percentage is capped at 100.
    const int64_t pct = std::min<int64_t>(100, done * 100 / total_);
    line += " of " + std::to_string(total_) + "  (" + std::to_string(pct) + "%)";
  } else if (percent_ >= 0) {
    line += "  (" + std::to_string(percent_) + "%)";
  }
  line.resize(kWidth - 4, ' ');
  // Centring uses the trimmed length: "600 of 1000  (60%)" has 18 characters, so it starts at 20 +
  // (40 - 18) / 2 = 31.
  const int used = static_cast<int>(line.find_last_not_of(' ') + 1);
  print_at(ui_, kTop + 2, kLeft + 2, std::string(kWidth - 4, ' '), h.BOXCOLOR);
  print_at(ui_, kTop + 2, kLeft + (kWidth - used) / 2, line.substr(0, used), h.VALUECOLOR);
  ui_.con.present();
  RawKey k;
  // Other keys answer the questions after the pass, as keys typed ahead do.
  while (ui_.con.read_key(k)) {
    if (k.ch == key::ESC)
      stopped_ = true;
    else
      ui_.kb.typeahead.push_back(k);
  }
  return !stopped_;
}

int show_summary(Ui& ui, const std::string& title, const std::vector<std::string>& lines) {
  const HANDOVER& h = ui.ho;
  const int n = std::min<int>(14, static_cast<int>(lines.size()));
  // Fourteen lines give height 18, and top = max(2, 12 - 9) = 3.
  const int width = 64, height = n + 4, top = std::max(2, 12 - height / 2), left = 8;
  BOX(ui, top, left, width, height, h.BOXCOLOR, true);
  const std::string t = title.substr(0, width - 4);
  print_at(ui, top + 1, left + (width - static_cast<int>(t.size())) / 2, t, h.PROMPTCOLOR);
  for (int i = 0; i < n; ++i)
    print_at(ui, top + 3 + i, left + 3, lines[static_cast<size_t>(i)].substr(0, width - 6),
             h.VALUECOLOR);
  // The suffix says what to press; the summary itself needs no words of its own on row 25.
  return message_line(ui, TRIM(h.MSGSUFFIX), 25, h.NOTICECOLOR);
}

}  // namespace tc
