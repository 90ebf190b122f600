// What every screen of TC-LBL shares: paths, the item names, the derived sizes, the message line,
// Y/N questions, one-field editing and the error trap.
#include <algorithm>

#include "common/dospath.h"
#include "labels/lbl.h"
#include "ui/allsubs.h"
#include "ui/editor.h"
#include "ui/keys.h"
#include "ui/readdir.h"

namespace tc {

bool LABELFORMAT::uses_record_number() const {
  return std::find(LAYOUT.begin(), LAYOUT.end(), int16_t{0}) != LAYOUT.end();
}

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

int item_length(const Ui& ui, const LblState& st, int field) {
  if (field == 0) return st.RECNOLEN;
  return ui.ho.FT.FLEN[static_cast<size_t>(field)];
}

void compute_derived_sizes(Ui& ui, LblState& st) {
  HANDOVER& h = ui.ho;
  if (h.ACROSS == 1 && h.LABELWIDTH > 75) h.LABELWIDTH = 75;
  st.TEXTWIDTH = h.ACROSS == 1 ? h.LABELWIDTH : h.LABELWIDTH - 3;
}

int lbl_message(Ui& ui, int row, const std::string& text, int attr) {
  return message_line(ui, text, row, attr);
}

YesNo yes_no(Ui& ui, bool default_yes, int* ending_key) {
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

bool retry_op(LblOp op) { return op == LblOp::OutputWrite || op == LblOp::RecordRead; }

}  // namespace

void label_error_trap(Ui& ui, LblState& st, const TcError& e, LblOp op) {
  HANDOVER& h = ui.ho;
  const int n = e.number();
  (void)st;
  if (n == ERR_DISK_FULL) {
    error_beep(ui);
    lbl_message(ui, 25, "Sorry, the Data Disk is full, can't save" + h.MSGSUFFIX, h.NOTICECOLOR);
    return;
  }
  if (n == ERR_DEVICE_IO || n == ERR_DISK_NOT_READY || n == ERR_MEDIA) {
    CLEARSCREEN(ui);
    lbl_message(ui, 25, " Disk I/O error has occurred" + h.MSGSUFFIX, h.NOTICECOLOR);
    return;
  }
  // A printer sink that fails (its command or its file) is reported, never passed over.
  if (n == ERR_DEVICE_FAULT || n == ERR_DEVICE_UNAVAILABLE) {
    error_beep(ui);
    lbl_message(ui, 25, "Printer not ready" + h.MSGSUFFIX, h.NOTICECOLOR);
    return;
  }
  error_beep(ui);
  lbl_message(ui, 25,
              "Program error has occurred. Error " + std::to_string(n) + " at line " +
                  std::to_string(static_cast<int>(op)) + h.MSGSUFFIX,
              h.NOTICECOLOR);
}

void lbl_guard(Ui& ui, LblState& st, LblOp op, const std::function<void()>& fn) {
  for (;;) {
    try {
      fn();
      return;
    } catch (const TcError& e) {
      // A full disk cannot be corrected by pressing a key: it ends at the menu like anywhere.
      if (retry_op(op) && e.number() != ERR_DISK_FULL) {
        const int k =
            lbl_message(ui, 25, " Disk not ready or write protected, correct" + ui.ho.MSGSUFFIX,
                        ui.ho.NOTICECOLOR);
        if (k == key::ESC) throw BackToMenu{};
        continue;
      }
      label_error_trap(ui, st, e, op);
      throw BackToMenu{};
    }
  }
}

}  // namespace tc
