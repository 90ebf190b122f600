// TC-MAIN's session lock: taking it, letting it go, and the message of a refused change.
#include "main/session.h"

#include "common/errors.h"
#include "ui/allsubs.h"
#include "ui/readdir.h"

namespace tc {

namespace {

// Access to database `name` of DATAPATH; None when its place cannot even be named (the open
// that follows reports that).
Access take(Ui& ui, SessionLock& lock, const std::string& name) {
  std::string hdr;
  try {
    hdr = host_path(ui, ui.ho.DATAPATH + name + ".HDR");
  } catch (const TcError&) {
    lock.release();
    return Access::None;
  }
  return lock.take(ui.fs, hdr);
}

void refuse(Ui& ui, const std::string& name) {
  error_beep(ui);
  message_line(ui, open_elsewhere(name) + ui.ho.MSGSUFFIX, 25, ui.ho.NOTICECOLOR);
}

}  // namespace

void take_session_lock(Ui& ui, MainState& st, bool tell) {
  const HANDOVER& h = ui.ho;
  if (take(ui, st.lock, h.DBNAME) == Access::Viewer && tell)
    message_line(ui, open_elsewhere(h.DBNAME, "it can be looked at only") + h.MSGSUFFIX, 25,
                 h.NOTICECOLOR);
}

void release_session_lock(MainState& st) { st.lock.release(); }

bool may_change(Ui& ui, MainState& st) {
  if (st.lock.may_change()) return true;
  refuse(ui, ui.ho.DBNAME);
  return false;
}

bool row_changes_database(int row) { return row == 2 || row == 4; }

bool lock_for_list_change(Ui& ui, SessionLock& lock, const std::string& name) {
  if (take(ui, lock, name) != Access::Viewer) return true;
  lock.release();
  refuse(ui, name);
  return false;
}

}  // namespace tc
