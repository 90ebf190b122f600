// The box every long pass over the records shows: what it does, the count and the percentage,
// and "Press <Esc> to stop"; Esc is taken between records, so a run always stops whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/ui.h"

namespace tc {

class ProgressBox {
 public:
  // total: the records the pass will look at (0 when unknown: the count alone is shown).
  ProgressBox(Ui& ui, const std::string& title, int64_t total);
  // After each record: true to go on, false once Esc was pressed. Cheap: the screen is brought up
  // to date and the keyboard looked at only every so many calls.
  bool tick(int64_t done) {
    if (++calls_ < kEvery) return !stopped_;
    calls_ = 0;
    return update(done);
  }
  // Shows the final count at once (and polls the keyboard once more).
  bool update(int64_t done);
  bool stopped() const { return stopped_; }
  // For a pass whose total is not known ahead (a file read as it goes): how far it has got,
  // shown beside the count.
  void set_percent(int percent) { percent_ = percent; }

  static constexpr int kTop = 10, kLeft = 20, kWidth = 40, kHeight = 5;

 private:
  static constexpr int kEvery = 256;
  Ui& ui_;
  int64_t total_;
  int calls_ = 0;
  bool stopped_ = false;
  int percent_ = -1;
};

// The summary box after a run: up to 14 lines in the middle of the screen, then the message suffix
// on row 25; returns the key.
int show_summary(Ui& ui, const std::string& title, const std::vector<std::string>& lines);

}  // namespace tc
