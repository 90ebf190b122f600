// Opening a database from the list, taking it up again on resume, and the trap guard for file
// steps.
#include "main/open.h"

#include <string_view>

#include "common/convert.h"
#include "common/header.h"
#include "common/indexfile.h"
#include "common/journal.h"
#include "main/header_box.h"
#include "main/macrofile.h"
#include "main/session.h"
#include "ui/allsubs.h"
#include "ui/readdir.h"

namespace tc {

namespace {

// The header of DBNAME into FT. False when it was rejected or could not be read: FT then holds
// no fields, so nothing can work on a table of another database under this name.
bool read_table(Ui& ui, MainState& st) {
  HANDOVER& h = ui.ho;
  bool ok = false;
  try {
    guarded(ui, st, Op::HeaderRead,
            [&] { ok = read_header_checked(ui, host_path(ui, h.HDRFILE), h.FT); });
  } catch (const ResumeAt& r) {
    // The trap's main menu needs a field table; the list is the place that has none.
    if (r.where != Resume::MainMenu) throw;
  }
  if (!ok) {
    h.FT = FIELDTABLE{};
    st.header_rejected = true;
  }
  return ok;
}

// Finishes or undoes a definition change TC-DEF left half done, before anything reads the header
// or the data. Sets `pending` when one was found, so the header is read again. False when it
// failed, or when another session's change is under way: the files may not match each other, so
// the database is treated as rejected.
bool recover_change(Ui& ui, MainState& st, bool& pending) {
  HANDOVER& h = ui.ho;
  pending = false;
  bool ok = false;
  try {
    ok = guarded(ui, st, Op::HeaderRead, [&] {
      const std::string dta = host_path(ui, h.DTAFILE);
      const std::string hdr = host_path(ui, h.HDRFILE);
      pending = unfinished_change(ui.fs, dta, hdr) != UnfinishedChange::None;
      // The files may be half way through a change the session that has the database is making.
      if (!st.lock.may_change()) return;
      recover_definition_change(ui.fs, dta, hdr, host_path(ui, h.SRTFILE));
    });
  } catch (const ResumeAt& r) {
    if (r.where != Resume::MainMenu) throw;
  }
  if (ok && pending && !st.lock.may_change()) {
    message_line(ui, h.DBNAME + " is being changed in another session" + h.MSGSUFFIX, 25,
                 h.NOTICECOLOR);
    ok = false;
  }
  if (!ok) {
    h.FT = FIELDTABLE{};
    st.header_rejected = true;
  }
  return ok;
}

// Puts back an import that a crash or power cut left unfinished, before the files are counted,
// so the database opens as it was before that run. Only where this session may change it: in
// another session the import may still be running.
void recover_import(Ui& ui, MainState& st) {
  HANDOVER& h = ui.ho;
  if (!st.lock.may_change()) return;
  Recovery r = Recovery::none;
  std::string why;
  guarded(ui, st, Op::Other, [&] {
    const ImportPaths p{host_path(ui, h.BASENAME + ".UND"), host_path(ui, h.DTAFILE),
                        host_path(ui, h.IDXFILE)};
    r = recover_on_open(ui.fs, p, &why);
  });
  const std::string text = recovery_message(r, why);
  if (!text.empty()) message_line(ui, text + h.MSGSUFFIX, 25, h.NOTICECOLOR);
}

// Data and index files open, the record count, the index checks and the sort state.
void check_files(Ui& ui, MainState& st) {
  HANDOVER& h = ui.ho;
  if (!guarded(ui, st, Op::Other, [&] { open_data(ui, st); })) return;
  if (!guarded(ui, st, Op::IndexRead, [&] { open_index(ui, st); })) return;
  std::string srt;
  guarded(ui, st, Op::SortStateRead, [&] { srt = host_path(ui, h.SRTFILE); });
  IndexFit misfit = IndexFit::fits;
  guarded(ui, st, Op::Other,
          [&] { check_index_on_open(*st.dta, *st.idx, ui.fs, srt, h, &misfit); });
  // The menu's sort notice follows; this says why the index that served so far no longer does.
  if (misfit != IndexFit::fits)
    message_line(ui, "The Index does not match the Data file" + h.MSGSUFFIX, 25, h.NOTICECOLOR);
}

}  // namespace

Op op_for(const TcError& e, Op op) {
  static constexpr struct {
    std::string_view name;
    Op op;
  } kNamed[] = {
      {OP_RECORD_READ, Op::RecordRead},     {OP_RECORD_WRITE, Op::RecordWrite},
      {OP_INDEX_READ, Op::IndexRead},       {OP_INDEX_WRITE, Op::IndexWrite},
      {OP_INDEX_POINTER, Op::IndexPointer}, {OP_READ_SORT_STATE, Op::SortStateRead},
      {OP_READ_HEADER, Op::HeaderRead},
  };
  for (const auto& n : kNamed)
    if (e.operation() == n.name) return n.op;
  return op;
}

bool guarded(Ui& ui, MainState& st, Op op, const std::function<void()>& step) {
  for (;;) {
    try {
      step();
      return true;
    } catch (const TcError& e) {
      const Resume r = error_trap(ui, st, e, op_for(e, op));
      switch (r) {
        case Resume::Retry:
          continue;
        case Resume::Continue:
          return false;
        case Resume::EndProgram:
          throw EndProgram{1, false};
        case Resume::MainMenu:
        case Resume::DatabaseList:
        case Resume::DataDriveDialog:
          throw ResumeAt{r};
      }
      return false;
    }
  }
}

void open_data(Ui& ui, MainState& st) {
  if (st.dta && st.dta->is_open()) return;
  st.dta = std::make_unique<DataFile>(ui.fs, ui.ho.FT, host_path(ui, ui.ho.DTAFILE));
  st.dta->open_data_file();
  st.data_open = true;
}

void open_index(Ui& ui, MainState& st) {
  if (st.idx && st.idx->is_open()) return;
  st.idx = std::make_unique<IndexFile>(ui.fs, ui.ho.FT, host_path(ui, ui.ho.IDXFILE));
  st.idx->open_index_file();
  st.index_open = true;
}

void close_database_files(MainState& st) {
  if (st.dta) st.dta->close_data_file();
  if (st.idx) st.idx->close_index_file();
  st.data_open = false;
  st.index_open = false;
}

Place open_database(Ui& ui, MainState& st) {
  HANDOVER& h = ui.ho;
  CLEARSCREEN(ui);
  BOX(ui, 9, 25, 30, 3, h.BOXCOLOR, h.BOXFRAME);
  cursor_show(ui, false);
  print_at(ui, 10, 33, "OPENING  " + h.DBNAME + "...", h.PROMPTCOLOR);
  ui.con.present();
  // Nothing counted or read for an earlier database may show for this one.
  h.RECCOUNT = 0;
  h.LASTSORTFIELD = SORT_NEVER;
  h.LASTSORTDIR = 1;
  for (int n = 1; n <= MACROSLOTS; ++n) {
    h.MACROTEXT[n].clear();
    h.MACROKEY[n] = 0;
  }
  take_session_lock(ui, st, true);
  bool pending = false;
  if (!recover_change(ui, st, pending) || !read_table(ui, st)) return Place::DatabaseList;
  // The header just read is the one TC-DEF wrote, if it wrote one.
  h.HDRCHANGED = false;
  recover_import(ui, st);
  check_files(ui, st);
  load_macro_keys(ui, st);
  load_quick_labels(ui, st);
  h.DBOPEN = true;
  return Place::MainMenu;
}

Place resume_database(Ui& ui, MainState& st) {
  HANDOVER& h = ui.ho;
  take_session_lock(ui, st, false);
  bool pending = false;
  if (!recover_change(ui, st, pending)) return Place::DatabaseList;
  // A change found half done leaves the table received unsure, whatever HDRCHANGED says.
  if (h.HDRCHANGED || h.REINDEX || pending) {
    h.HDRCHANGED = false;
    if (!read_table(ui, st)) return Place::DatabaseList;
  }
  recover_import(ui, st);
  check_files(ui, st);
  return Place::MainMenu;
}

}  // namespace tc
