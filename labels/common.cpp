// What every screen of TC-LBL shares: paths, the item names, the derived sizes, the message line,
// Y/N questions, one-field editing and the error trap.
#include <algorithm>

#include "common/dospath.h"
#include "labels/lbl.h"
#include "screens/error_trap.h"
#include "ui/allsubs.h"
#include "ui/editor.h"
#include "ui/keys.h"
#include "ui/readdir.h"

namespace tc {

// True when any layout entry is 0, the code item_name shows as REC.#.
bool LABELFORMAT::uses_record_number() const {
  return std::find(LAYOUT.begin(), LAYOUT.end(), int16_t{0}) != LAYOUT.end();
}

// sizes_of and set_sizes copy the same six fields in the same order, so a round trip through
// LabelSizes leaves the HANDOVER unchanged.
LabelSizes sizes_of(const HANDOVER& h) {
  return {h.ACROSS, h.LABELWIDTH, h.LINESDOWN, h.LABELSPARE, h.LABELLINES, h.TABPOS};
}

void set_sizes(HANDOVER& h, const LabelSizes& s) {
  h.ACROSS = s.ACROSS;
  h.LABELWIDTH = s.LABELWIDTH;
  h.LINESDOWN = s.LINESDOWN;
  h.LABELSPARE = s.LABELSPARE;
  h.LABELLINES = s.LABELLINES;
  h.TABPOS = s.TABPOS;
}

LblState::LblState() {
  // Only the files whose handles are set are closed.
  close_files = [this] {
    if (dta) dta->close_data_file();
    if (idx) idx->close_index_file();
  };
}

std::string format_file_name(const HANDOVER& h, const std::string& name) {
  return h.DATAPATH + name + ".LBL";
}

std::string item_name(const Ui& ui, const LblState&, int field) {
  if (field == 0) return "REC.#";
  return ui.ho.FT.FNAME[static_cast<size_t>(field)];
}

// Field 0 is the record number, whose width is RECNOLEN; every other field takes its FLEN from the
// field table.
int item_length(const Ui& ui, const LblState& st, int field) {
  if (field == 0) return st.RECNOLEN;
  return ui.ho.FT.FLEN[static_cast<size_t>(field)];
}

void compute_derived_sizes(Ui& ui, LblState& st) {
  HANDOVER& h = ui.ho;
  // One label across is held to 75 columns and writes that back into LABELWIDTH; with more across,
  // 3 columns come off the text width, so LABELWIDTH 35 gives TEXTWIDTH 32.
  if (h.ACROSS == 1 && h.LABELWIDTH > 75) h.LABELWIDTH = 75;
  st.TEXTWIDTH = h.ACROSS == 1 ? h.LABELWIDTH : h.LABELWIDTH - 3;
}

int lbl_message(Ui& ui, int row, const std::string& text, int attr) {
  return message_line(ui, text, row, attr);
}

YesNo yes_no(Ui& ui, bool default_yes, int* ending_key) {
  // Loops until an answer: Enter, F10, up and down take the default, Esc is its own answer and any
  // other key beeps; every key read is stored in ending_key when one is given.
  for (;;) {
    const int k = WAITKEY(ui);
    if (ending_key != nullptr) *ending_key = k;
    switch (k) {
      case 'y':
      case 'Y':
        return YesNo::Yes;
      case 'n':
      case 'N':
        return YesNo::No;
      case key::ENTER:
      case key::F10:
      case key::UP:
      case key::DOWN:
        return default_yes ? YesNo::Yes : YesNo::No;
      case key::ESC:
        return YesNo::Esc;
      default:
        error_beep(ui);
    }
  }
}

namespace {

// Only output writes and record reads may be retried.
bool retry_op(LblOp op) { return op == LblOp::OutputWrite || op == LblOp::RecordRead; }

int show_lbl_message(Ui& ui, const std::string& text) {
  return lbl_message(ui, 25, text, ui.ho.NOTICECOLOR);
}

}  // namespace

void label_error_trap(Ui& ui, LblState&, const TcError& e, LblOp op) {
  show_trap(ui, show_lbl_message, e, static_cast<int>(op));
}

void lbl_guard(Ui& ui, LblState&, LblOp op, const std::function<void()>& fn) {
  // When the trapped call does not end well, BackToMenu unwinds the caller to the menu.
  if (!run_trapped(ui, show_lbl_message, static_cast<int>(op), retry_op(op), fn))
    throw BackToMenu{};
}

}  // namespace tc
