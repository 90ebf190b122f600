// Save: the length-change warning, the conversion of the records, the header and the sort state,
// then back to TC-MAIN; and the index size question.
#include <string>
#include <vector>

#include "common/convert.h"
#include "common/datafile.h"
#include "common/errors.h"
#include "common/header.h"
#include "common/indexfile.h"
#include "define/def.h"
#include "ui/allsubs.h"
#include "ui/readdir.h"

namespace tc {

namespace {

constexpr int KEY_ESC = 27;

// Fields whose length differs from the length at entry (Changing mode only).
int changed_lengths(const DefState& ds, const FIELDTABLE& ft) {
  if (ds.mode != DefMode::Changing || !ds.entry_taken) return 0;
  int n = 0;
  for (int f = 1; f <= ft.NFIELDS; ++f) n += ft.FLEN[f] != ds.ENTRYLEN[f];
  return n;
}

bool index_lengths_changed(const DefState& ds, const FIELDTABLE& ft) {
  if (ds.mode != DefMode::Changing || !ds.entry_taken) return false;
  for (int f = 1; f <= ft.NFIELDS; ++f)
    if (ft.FIDXLEN[f] != ds.ENTRYIDXLEN[f] || (ft.FIDXLEN[f] > 0 && ft.FTYPE[f] != ds.ENTRYTYPE[f]))
      return true;
  return false;
}

// The warning before the records are converted; returns only when the user goes on.
void length_warning(Ui& ui, DefState& ds, int changed) {
  HANDOVER& h = ui.ho;
  CLEARSCREEN(ui);
  BOX(ui, 6, 5, 70, 12, h.FRAMECOLOR, h.BOXFRAME);
  print_at(ui, 7, 10, "Length changes have been made in", h.MENUCOLOR);
  PRINT_MENU(ui, " " + std::to_string(changed));
  PRINT_MENU(ui, " field(s). If an equipment");
  print_at(ui, 9, 10, "failure, power failure, media error, etc. occurs during this", h.MENUCOLOR);
  print_at(ui, 11, 10, "process, your data could be lost.  Adequate backups should be",
           h.MENUCOLOR);
  print_at(ui, 13, 10, "made before proceeding.", h.MENUCOLOR);
  print_at(ui, 16, 10, "Press <Enter> to continue or <Esc> to exit without changes", h.MENUCOLOR);
  if (WAITKEY(ui) == KEY_ESC) {
    leave_menu(ui, ds);
    // Resumed: Changing mode starts again with the lengths at entry.
    throw RestartDefinition{};
  }
}

// The "Not enough disk space" screen, then back to the definition menu with the old lengths.
void not_enough_space(Ui& ui, DefState& ds) {
  HANDOVER& h = ui.ho;
  CLEARSCREEN(ui);
  BOX(ui, 10, 15, 50, 4, h.MENUCOLOR, h.BOXFRAME);
  print_at(ui, 11, 9, "Not enough disk space to increase field lengths" + h.MSGSUFFIX, h.MENUCOLOR);
  WAITKEY(ui);
  leave_menu(ui, ds);
  restore_entry_lengths(ui, ds);
  show_list_page(ui, ds, 1);
}

// The words a failed save's message gives for its error.
std::string failure_words(int number) {
  switch (number) {
    case ERR_DISK_NOT_READY:
      return "drive not ready";
    case ERR_PERMISSION:
      return "write protected";
    case ERR_PATH_NOT_FOUND:
      return "path not found";
    case ERR_DEVICE_IO:
    case ERR_MEDIA:
      return "disk error";
    case ERR_FILE_EXISTS:  // a new header still waits from a change that was interrupted
      return "unfinished change";
    default:
      return "file error";
  }
}

// A save that failed keeps the definition: the message, then the definition menu, where Save
// tries again and Esc leaves.
void save_failed(Ui& ui, int number) {
  const HANDOVER& h = ui.ho;
  error_beep(ui);
  const std::string text = number == ERR_DISK_FULL
                               ? "Sorry, the disk is full. Can't save"
                               : " Error " + std::to_string(number) + " (" + failure_words(number) +
                                     "): definition not saved";
  message_line(ui, text + h.MSGSUFFIX, 25, h.NOTICECOLOR);
}

// Writes the definition: the sort state when the index must be rebuilt, the converted records
// and the header. TcError when something could not be written.
void write_definition(Ui& ui, DefState& ds, bool convert, int64_t records) {
  HANDOVER& h = ui.ho;
  const FIELDTABLE& ft = h.FT;
  // Before any new layout takes its place, so that it never meets an index of the old one; a
  // conversion writes it itself once the change can no longer be undone.
  if (h.REINDEX && records > 0 && !convert)
    write_sort_state(ui.fs, host_path(ui, h.SRTFILE), SortState{SORT_REBUILD, 0});

  if (convert) {
    std::vector<int16_t> old_lens(ds.ENTRYLEN.begin() + 1, ds.ENTRYLEN.begin() + 1 + ft.NFIELDS);
    convert_database(
        ui.fs, host_path(ui, h.DTAFILE), host_path(ui, h.HDRFILE), old_lens, ft, records,
        [&](int64_t r) { print_at(ui, 22, 37, std::to_string(r), h.PROMPTCOLOR); },
        host_path(ui, h.SRTFILE));
  }

  CLEARSCREEN(ui);
  BOX(ui, 11, 25, 30, 3, h.BOXCOLOR, true);
  print_at(ui, 12, 29, "Saving new Header file", h.PROMPTCOLOR);
  if (!convert) write_header(ui.fs, host_path(ui, h.HDRFILE), ft);
}

}  // namespace

void save_definition(Ui& ui, DefState& ds) {
  HANDOVER& h = ui.ho;
  ds.PLACE = PLACE_SAVE;
  FIELDTABLE& ft = h.FT;
  derive_field_values(ft);
  // Nothing is written to a database another session has open.
  if (!ds.lock.may_change()) {
    error_beep(ui);
    message_line(ui, open_elsewhere(h.DBNAME, "definition not saved") + h.MSGSUFFIX, 25,
                 h.NOTICECOLOR);
    return;
  }
  const int changed = changed_lengths(ds, ft);
  const int64_t records = whole_count(h.RECCOUNT);
  if (records > 0 && index_lengths_changed(ds, ft)) h.REINDEX = true;

  const bool convert = changed > 0 && records > 0;
  if (convert) length_warning(ui, ds, changed);
  try {
    if (convert) {
      BOX(ui, 20, 25, 30, 4, h.BOXCOLOR, h.BOXFRAME);
      print_at(ui, 21, 30, "Changing field lengths", h.PROMPTCOLOR);
      // The records go to a new file beside the old one, which stays until the new is complete.
      if (conversion_bytes(ft, records) > ui.fs.free_bytes(dir_of(host_path(ui, h.DTAFILE)))) {
        not_enough_space(ui, ds);
        return;
      }
      h.REINDEX = true;
    }
    write_definition(ui, ds, convert, records);
  } catch (const TcError& e) {
    save_failed(ui, e.number());
    return;
  }

  h.HDRCHANGED = true;
  h.CREATEREQ = true;
  hand_over_to_main(ui, ds);
}

void index_size(Ui& ui, DefState& ds) {
  HANDOVER& h = ui.ho;
  ds.PLACE = PLACE_INDEXSIZE;
  FIELDTABLE& ft = h.FT;
  CLEARSCREEN(ui);
  print_at(
      ui, 11, 26,
      std::string("Current index size is ") + (ft.IDXPTRSIZE == LARGEPTRSIZE ? "LARGE" : "SMALL"),
      h.LABELCOLOR);
  print_at(ui, 13, 23, "Would you like to change it (Y/N)?", h.VALUECOLOR);
  if (WAITKEYUP(ui) != 'Y') return;
  const int16_t size = ft.IDXPTRSIZE == LARGEPTRSIZE ? SMALLPTRSIZE : LARGEPTRSIZE;
  ft.IDXENTRYLEN = static_cast<int16_t>(ft.IDXENTRYLEN - ft.IDXPTRSIZE + size);
  ft.IDXPTRSIZE = size;
  // The entries of the index on disk have the other pointer size now.
  if (whole_count(h.RECCOUNT) > 0) h.REINDEX = true;
}

bool index_size_offered(const HANDOVER& h) {
  return h.FT.IDXPTRSIZE == SMALLPTRSIZE || (h.FT.IDXPTRSIZE == LARGEPTRSIZE && h.RECCOUNT < 32768);
}

}  // namespace tc
