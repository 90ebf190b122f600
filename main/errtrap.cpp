// TC-MAIN's error trap: the cases in their order, each with its message and resume place.
#include "main/errtrap.h"

#include "ui/allsubs.h"
#include "ui/keys.h"

namespace tc {

namespace {

bool record_op(Op op) { return op == Op::RecordWrite || op == Op::RecordRead; }

void close_files(MainState& st) {
  st.data_open = false;
  st.index_open = false;
  if (st.close_files) st.close_files();
}

// saved: the record was saved before the disk filled up, and the screen must not say otherwise.
Resume disk_full(Ui& ui, MainState& st, bool saved) {
  error_beep(ui);
  close_files(st);
  ui.ho.DBOPEN = false;
  CLEARSCREEN(ui);
  const char* text = saved ? " The record is saved, but the disk is full"
                           : " Sorry, the disk is full. Can't save";
  print_at(ui, 12, 14, text + ui.ho.MSGSUFFIX, ui.ho.NOTICECOLOR);
  WAITKEY(ui);
  return Resume::MainMenu;
}

}  // namespace

Resume error_trap(Ui& ui, MainState& st, const TcError& e, Op op) {
  HANDOVER& h = ui.ho;
  const int n = e.number();
  const std::string& suffix = h.MSGSUFFIX;

  // 1. A drive that is not ready under a record read or write: the user may make it ready and the
  // operation is repeated, so no record or index entry is left unwritten.
  if (n == ERR_DISK_NOT_READY && record_op(op)) {
    const int k =
        message_line(ui, " Disk not ready or write protected" + suffix, 25, h.NOTICECOLOR);
    return k == key::ESC ? Resume::MainMenu : Resume::Retry;
  }
  // A full disk under a record write is the disk-full case, not a damaged index.
  const bool saved = e.operation() == OP_RECORD_SAVED;
  if (n == ERR_DISK_FULL && record_op(op)) return disk_full(ui, st, saved);
  // 2. A record saved before the failure was indexed with it.
  if (record_op(op)) {
    if (!saved) h.REINDEX = true;
    error_beep(ui);
    return Resume::MainMenu;
  }
  // A drive chosen in the data drive dialog that has no directory behind it: said as it is
  // chosen, not later as an empty list.
  if (op == Op::DriveCheck) {
    message_line(ui, "Drive " + h.DATAPATH + " is not ready" + suffix, 24, h.VALUECOLOR);
    return Resume::DataDriveDialog;
  }
  // 3.
  if (n == ERR_DEVICE_IO || n == ERR_DISK_NOT_READY || n == ERR_MEDIA) {
    message_line(ui, "Disk error has occurred" + suffix, 25, h.NOTICECOLOR);
    return Resume::MainMenu;
  }
  switch (op) {
    case Op::SerialOpen:  // 5
      message_line(ui, "Error opening COM port" + suffix, 24, h.VALUECOLOR);
      return Resume::Continue;
    case Op::PathProbe:  // 6
      message_line(ui, "Invalid path name" + suffix, 24, h.VALUECOLOR);
      return Resume::DataDriveDialog;
    default:
      break;
  }
  // 7.
  if (n == ERR_DEVICE_FAULT) {
    const int k = message_line(ui, "Printer not ready" + suffix, 24, h.VALUECOLOR);
    return k == key::ESC ? Resume::MainMenu : Resume::Continue;
  }
  switch (op) {
    case Op::Sound:           // 8
    case Op::Rename:          // 9
    case Op::QuickLabelRead:  // 10: the caller discards what it was reading
    case Op::Delete:          // 11
    case Op::IndexPointer:    // 13
      return Resume::Continue;
    case Op::BeforeDelete:  // 11
      return Resume::DatabaseList;
    case Op::SortStateRead:  // 12
      h.LASTSORTFIELD = -1;
      return Resume::Continue;
    case Op::MacroFileRead:  // 14
      for (int i = 1; i <= MACROSLOTS; ++i) {
        h.MACROTEXT[i].clear();
        h.MACROKEY[i] = 0;
      }
      return Resume::Continue;
    default:
      break;
  }
  // 15.
  if (n == ERR_DISK_FULL) return disk_full(ui, st, false);
  // 16.
  for (int c = 1; c <= 79; ++c)
    ui.scr().put({24, c}, static_cast<uint8_t>(h.LINECHAR), static_cast<uint8_t>(h.LABELCOLOR));
  const int k = message_line(ui,
                             " Error " + std::to_string(n) + " has occurred in line " +
                                 std::to_string(static_cast<int>(op)) + suffix,
                             25, h.NOTICECOLOR);
  if (k == key::ESC) {
    SETCURSOR(ui, 25, 1);
    return Resume::EndProgram;
  }
  return Resume::MainMenu;
}

}  // namespace tc
