// TC-DEF's start, its error handler and the hand-over back to TC-MAIN.
#include <optional>

#include "common/errors.h"
#include "define/def.h"
#include "ui/allsubs.h"
#include "ui/keys.h"
#include "ui/readdir.h"

namespace tc {

namespace {

// A number as the messages write it: a blank before a positive number.
std::string num(int n) { return n >= 0 ? " " + std::to_string(n) : std::to_string(n); }

// Changing mode: the entry lengths are taken the first time and put back on every later start.
void start_changing(Ui& ui, DefState& ds) {
  FIELDTABLE& ft = ui.ho.FT;
  ds.deal_pages = false;
  if (!ds.entry_taken) {
    derive_field_values(ft);
    ds.ENTRYLEN = ft.FLEN;
    ds.ENTRYIDXLEN = ft.FIDXLEN;
    ds.ENTRYTYPE = ft.FTYPE;
    ds.ENTRYRECLEN = ft.RECLEN;
    ds.entry_taken = true;
  } else {
    restore_entry_lengths(ui, ds);
  }
  derive_field_values(ft);
  for (int f = 1; f < FIELDSLOTS; ++f) build_format_text(ds, ft, f);
  CLEARSCREEN(ui);
  show_list_page(ui, ds, 1);
}

// Defining mode: an empty definition in the default layout.
void start_defining(Ui& ui, DefState& ds) {
  FIELDTABLE& ft = ui.ho.FT;
  ft = FIELDTABLE{};
  ft.IDXPTRSIZE = 2;
  for (int f = 1; f < FIELDSLOTS; ++f) {
    ft.FROW[f] = static_cast<int16_t>((f - 1) % 20 + 3);
    ft.FCOL[f] = 1;
  }
  derive_field_values(ft);
  ds.FORMATTEXT.fill({});
  ds.RUNLEN = 0;
  ui.ho.RECCOUNT = 0;
  ds.deal_pages = true;
  define_fields(ui, ds, 1);
}

[[noreturn]] void work(Ui& ui, DefState& ds) {
  ds.PLACE = PLACE_START;
  ds.LISTPAGE = 1;
  if (ds.mode == DefMode::Changing)
    start_changing(ui, ds);
  else
    start_defining(ui, ds);
  definition_menu(ui, ds);
}

}  // namespace

void run_definition(Ui& ui, DefState& ds) {
  HANDOVER& h = ui.ho;
  if (!h.STARTMARK) throw EndDefinition{0};
  h.SNOWCHECK = 1;
  // Any code but 0 keeps the fields received: defining afresh would drop a database's definition.
  ds.mode = h.SUBFUNC == 0 ? DefMode::Defining : DefMode::Changing;
  // Held from TC-MAIN on, or taken now for a database being defined.
  try {
    ds.lock.take(ui.fs, host_path(ui, h.HDRFILE));
  } catch (const TcError&) {
    // A name on a drive that is not there has no lock; its save says what failed.
  }
  struct Failure {
    int number;
    std::string operation;
  };
  std::optional<Failure> failed;
  for (;;) {
    try {
      if (failed) {
        const Failure f = *failed;
        failed.reset();
        definition_error(ui, ds, f.number, f.operation);
      }
      work(ui, ds);
    } catch (const RestartDefinition&) {
    } catch (const TcError& e) {
      // A failure inside the handler itself comes back to the handler.
      failed = Failure{e.number(), e.operation()};
    }
  }
}

void definition_error(Ui& ui, DefState& ds, int error_number,
                      [[maybe_unused]] const std::string& where) {
  HANDOVER& h = ui.ho;
  // The files a failed save had open were closed as the failure left it.
  if (error_number == ERR_DISK_FULL) {
    CLEARSCREEN(ui);
    error_beep(ui);
    message_line(ui, "Sorry, the disk is full. Can't save" + h.MSGSUFFIX, 25, h.NOTICECOLOR);
    h.CREATEREQ = true;
    hand_over_to_main(ui, ds);
  }
  if (error_number == ERR_PATH_NOT_FOUND) {
    message_line(ui, "Bad PATH name at startup" + h.MSGSUFFIX, 25, h.NOTICECOLOR);
    h.LISTREQ = false;
    leave_without_saving(ui, ds);
  }
  error_beep(ui);
  const int k = message_line(ui,
                             " Program error has occurred. Error" + num(error_number) + " at line" +
                                 num(ds.PLACE) + h.MSGSUFFIX,
                             25, h.NOTICECOLOR);
  if (k == key::ESC) {
    h.CREATEREQ = true;
    hand_over_to_main(ui, ds);
  }
}

void hand_over_to_main(Ui& ui, DefState& ds) {
  HANDOVER& h = ui.ho;
  ds.PLACE = PLACE_HANDOVER;
  h.HDRCHANGED = true;
  const TransferScreen screen{.text = "Transferring to Main Menu",
                              .row = 11,
                              .col = 25,
                              .width = 30,
                              .text_col = 28,
                              .box_colour = h.FRAMECOLOR,
                              .text_colour = h.FRAMECOLOR};
  // Tried again, TC-MAIN is asked to open the database just defined.
  if (!start_next_program(ui, ds, screen, "TC-MAIN", [&h] { h.CREATEREQ = true; }))
    throw EndDefinition{1};
  throw EndDefinition{0};  // a start that returned: only a test's seam does
}

}  // namespace tc
