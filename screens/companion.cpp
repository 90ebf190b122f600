#include "screens/companion.h"

#include "common/convert.h"
#include "common/dospath.h"
#include "ui/allsubs.h"
#include "ui/readdir.h"

namespace tc {

CompanionState::CompanionState() {
  close_files = [this] {
    if (dta) dta->close_data_file();
    if (idx) idx->close_index_file();
  };
}

std::string run_journal_path(Ui& ui) { return host_path(ui, ui.ho.BASENAME + ".UND"); }

ImportPaths run_journal_files(Ui& ui) {
  const HANDOVER& h = ui.ho;
  return {run_journal_path(ui), host_path(ui, h.DTAFILE), host_path(ui, h.IDXFILE)};
}

bool run_undoable(Ui& ui, JournalKind kind) {
  try {
    const JournalRead r = read_journal(ui.fs, run_journal_path(ui));
    return r.found == JournalFound::ok && r.journal.kind == kind &&
           r.journal.state == JournalState::complete;
  } catch (const TcError&) {
    // A journal that cannot be read offers nothing to undo; the undo itself would say why.
    return false;
  }
}

std::optional<std::string> open_companion_database(
    Ui& ui, CompanionState& st,
    const std::function<bool(const std::function<void()>&)>& journal_guard,
    const std::function<void(const TcError&)>& open_trap) {
  HANDOVER& h = ui.ho;
  std::string failing = h.HDRFILE;
  try {
    // The field table received need not describe the data while a definition change is half done.
    if (unfinished_change(ui.fs, host_path(ui, h.DTAFILE), host_path(ui, h.HDRFILE)) !=
        UnfinishedChange::None)
      return h.DBNAME + " has an unfinished definition change";
    if (st.lock.may_change()) {
      Recovery r = Recovery::none;
      std::string why;
      if (!journal_guard([&] { r = recover_on_open(ui.fs, run_journal_files(ui), &why); }))
        return std::string();
      const std::string text = recovery_message(r, why);
      if (!text.empty()) message_line(ui, text + h.MSGSUFFIX, 25, h.NOTICECOLOR);
    }
    failing = h.DTAFILE;
    if (!st.dta) st.dta = std::make_unique<DataFile>(ui.fs, h.FT, host_path(ui, h.DTAFILE));
    st.dta->open_data_file(OpenMode::Read);
    failing = h.IDXFILE;
    if (!st.idx) st.idx = std::make_unique<IndexFile>(ui.fs, h.FT, host_path(ui, h.IDXFILE));
    st.idx->open_index_file(OpenMode::Read);
    st.dta->count_records(h);
  } catch (const TcError& e) {
    if (e.number() == ERR_FILE_NOT_FOUND || e.number() == ERR_PATH_NOT_FOUND)
      return "File not found: " + failing;
    open_trap(e);
    return std::string();
  }
  return std::nullopt;
}

void companion_back(Ui& ui, CompanionState& st, CompanionReturn to) {
  HANDOVER& h = ui.ho;
  h.SUBFUNC = 0;
  // The user goes on where the program was started from, never at a row that would start it
  // again at once.
  h.REPEATCHOICE = to == CompanionReturn::FindRecords;
  if (to == CompanionReturn::FindRecords) h.CHOICEKEY.assign(1, '3');
  st.close_files();
  start_next_program(ui, st, centred_transfer(h, "Transferring to Main Menu"), "TC-MAIN.EXE");
  // Still here: TC-MAIN is missing and the user gave up, and the program goes on.
  h.REPEATCHOICE = false;
}

int companion_message(Ui& ui, const std::string& text) {
  return message_line(ui, text, 25, ui.ho.NOTICECOLOR);
}

void companion_give_back(Ui& ui, CompanionState& st, const std::string& message,
                         CompanionReturn to) {
  st.close_files();
  if (!message.empty()) {
    CLEARSCREEN(ui);
    error_beep(ui);
    companion_message(ui, message + ui.ho.MSGSUFFIX);
  }
  companion_back(ui, st, to);
}

void companion_take_over(Ui& ui, CompanionState& st) {
  CLEARSCREEN(ui);
  try {
    st.lock.take(ui.fs, host_path(ui, ui.ho.HDRFILE));
  } catch (const TcError&) {
    // A database that is not there has no lock; opening it reports that.
  }
}

bool companion_files_open(const CompanionState& st) {
  return st.dta && st.dta->is_open() && st.idx && st.idx->is_open();
}

}  // namespace tc
