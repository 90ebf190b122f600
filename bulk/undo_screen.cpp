// "Undo the last change": every record and entry the last replace or delete changed put back.
#include "bulk/change_screen.h"
#include "bulk/program.h"
#include "common/dospath.h"
#include "common/handover.h"
#include "common/journal.h"
#include "ui/allsubs.h"
#include "ui/readdir.h"

namespace tc {

void undo_last_change(Ui& ui, SrchState& st) {
  HANDOVER& h = ui.ho;
  if (!may_change(ui, st)) return;
  if (!ask_yes(ui, "Undo the last change (Y/N)? ")) return;
  UndoResult r = UndoResult::nothing;
  std::string why;
  // The records are written back under the open handles otherwise.
  st.close_files();
  srch_guard(ui, st, SrchOp::Undo, [&] {
    r = undo_change(ui.fs, run_journal_files(ui), &why);
    st.dta->open_data_file(OpenMode::Read);
    st.idx->open_index_file(OpenMode::Read);
    st.dta->count_records(h);
  });
  std::string text;
  switch (r) {
    case UndoResult::undone:
      text = "The last change was undone";
      break;
    case UndoResult::nothing:
      text = "There is no change to undo";
      break;
    case UndoResult::refused:
    case UndoResult::changed_since:
      text = why + ": the last change was not undone";
      break;
  }
  message_line(ui, text + h.MSGSUFFIX, 25, h.NOTICECOLOR);
}

}  // namespace tc
