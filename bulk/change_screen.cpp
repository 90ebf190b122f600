/*
 * The screens around a change run: counting its matches, walking them one by one with a question
 * or all at once behind a progress box, and the summary at the end. run_change_screen reopens the
 * files for writing under a write guard, builds a ChangeRun, hands it to walk_confirming or
 * walk_all, reopens the files for reading and shows the summary. walk_confirming drives the run's
 * begin, then next and apply for each match, then finish; show_match and ask_match paint each
 * match and take its answer. count_changes builds a run only to count it, under a read guard.
 */
#include "bulk/change_screen.h"

#include <algorithm>

#include "common/datafile.h"
#include "common/dospath.h"
#include "common/indexfile.h"
#include "common/journal.h"
#include "screens/progress.h"
#include "screens/record_page.h"
#include "screens/record_selection.h"
#include "ui/allsubs.h"
#include "ui/keys.h"
#include "ui/readdir.h"

namespace tc {

namespace {

// At most this many refusal reasons follow the three count lines of the summary.
constexpr size_t kReasonsShown = 5;

// Field g's offset is the sum of the lengths of fields 1 to g-1, with negative lengths taken as
// zero: lengths 20 and 8 put field 3 at 28. A record shorter than the offset gives an empty text,
// and substr clips a field that runs past the end.
std::string field_text(const FIELDTABLE& ft, const std::string& record, int g) {
  size_t at = 0;
  for (int f = 1; f < g; ++f) at += static_cast<size_t>(std::max<int16_t>(ft.FLEN[f], 0));
  if (at >= record.size()) return {};
  return record.substr(at, static_cast<size_t>(std::max<int16_t>(ft.FLEN[g], 0)));
}

// The page a match is first shown on: the page of the field it changes.
int match_page(const FIELDTABLE& ft, const ChangeWords& w) {
  const RecordPages pg = record_pages(ft);
  // With no field to highlight, the first page is shown, and never a page below 1.
  return w.field > 0 ? pg.page_of(w.field) : std::max(1, pg.first());
}

// The match on one of its painted pages: the new value highlighted. A deletion shows the record
// as it stands.
void show_match(Ui& ui, const Change& c, const ChangeWords& w, int page) {
  const HANDOVER& h = ui.ho;
  const FIELDTABLE& ft = h.FT;
  const RecordPages pg = record_pages(ft);
  CLEARSCREEN(ui);
  put_page_text(ui, 1, 36, h.DBNAME + " ", h.VALUECOLOR);
  put_page_text(ui, 1, 61, "Record # ", h.LABELCOLOR);
  std::string number = std::to_string(c.record);
  // Right-aligns the number in eight columns: record 42 gets six spaces before it. Longer numbers
  // are left whole.
  if (number.size() < 8) number.insert(0, 8 - number.size(), ' ');
  put_page_text(ui, 1, 70, number, h.VALUECOLOR);
  put_page_text(ui, 2, centre_col(static_cast<int>(w.title.size())), w.title, h.STATUSCOLOR);
  put_page_text(ui, 2, 62, "Page: " + std::to_string(page), h.STATUSCOLOR);
  draw_page_labels(ui, page);
  // Only a Changed match with a field to highlight shows its new record; refused, unchanged and
  // deleting matches show the old bytes.
  const bool changed = c.outcome == ChangeOutcome::Changed && w.field > 0;
  const std::string& shown = changed ? c.new_record : c.old_record;
  for (int g = pg.offset[page] + 1; g <= pg.offset[page] + pg.count[page]; ++g)
    draw_field_value(ui, g, field_text(ft, shown, g),
                     changed && g == w.field ? h.ANSWERCOLOR : h.VALUECOLOR);
}

// The question of a match on row 25; the key, upper-cased: Y, N, A, Esc, or PgDn/PgUp to turn
// the record's pages.
int ask_match(Ui& ui, const std::string& question) {
  const HANDOVER& h = ui.ho;
  put_page_text(ui, 25, 1, std::string(79, ' '), h.LABELCOLOR);
  // Centred on 80 columns: a 30-character question starts at column 25, and the cursor waits just
  // after it.
  const int col = 40 - static_cast<int>(question.size()) / 2;
  put_page_text(ui, 25, col, question, h.PROMPTCOLOR);
  cursor_show(ui, true);
  for (;;) {
    SETCURSOR(ui, 25, col + static_cast<int>(question.size()));
    const int k = WAITKEYUP(ui);
    // Any other key beeps and waits again without redrawing the question.
    if (k == 'Y' || k == 'N' || k == 'A' || k == key::ESC || k == key::PGDN || k == key::PGUP)
      return k;
    error_beep(ui);
  }
}

// Opened for writing for the run alone; the rest of tc-srch reads.
void open_for_writing(Ui&, SrchState& st) {
  st.close_files();
  st.dta->open_data_file(OpenMode::ReadWrite);
  st.idx->open_index_file(OpenMode::ReadWrite);
}

void open_for_reading(Ui& ui, SrchState& st) {
  st.close_files();
  // Under the open guard the record count is taken again, so RECCOUNT follows what the run wrote.
  srch_guard(ui, st, SrchOp::Open, [&] {
    st.dta->open_data_file(OpenMode::Read);
    st.idx->open_index_file(OpenMode::Read);
    st.dta->count_records(ui.ho);
  });
}

void show_failure(Ui& ui, const std::string& text) {
  error_beep(ui);
  message_line(ui, text + ui.ho.MSGSUFFIX, 25, ui.ho.NOTICECOLOR);
}

// What a walk ends with: the counts from finish, plus the matches answered N or Esc and whether it
// was stopped.
struct Walked {
  ChangeCounts counts;
  int64_t passed = 0;  // matches the user answered N
  bool stopped = false;
};

// The matches one by one: each asked about until A, after which the rest are written behind a
// progress box.
Walked walk_confirming(Ui& ui, ChangeRun& run, const ChangeWords& w) {
  Walked r;
  const std::string title = w.title + ": finding the records";
  int64_t total = 0;
  {
    // This box covers begin's walk over the index and is scoped to close before the first match is
    // painted. A stop here skips the loop, but finish below still runs.
    ProgressBox box(ui, title, whole_count(ui.ho.RECCOUNT));
    total = run.begin([&](int64_t walked, int64_t) { return box.tick(walked); });
    r.stopped = box.stopped();
  }
  // Set once A is answered: from then on each match is applied without being shown.
  std::optional<ProgressBox> rest;
  int64_t done = 0;
  Change c;
  while (!r.stopped && run.next(c)) {
    ++done;
    if (rest) {
      run.apply();
      if (!rest->tick(done)) r.stopped = true;
      continue;
    }
    // Unchanged matches are counted in done but never shown.
    if (c.outcome == ChangeOutcome::Unchanged) continue;
    int page = match_page(ui.ho.FT, w);
    show_match(ui, c, w, page);
    if (c.outcome == ChangeOutcome::Refused) {
      // A refusal shows its reason and waits for a key; only Esc stops the walk.
      const int k =
          message_line(ui, "Not " + w.done + ": " + c.why + ui.ho.MSGSUFFIX, 25, ui.ho.NOTICECOLOR);
      if (k == key::ESC) r.stopped = true;
      continue;
    }
    int k = ask_match(ui, w.question);
    // PgDn and PgUp repaint the match on another page and ask again; a 0 from next or previous
    // means there is no such page, so it beeps.
    for (const RecordPages pg = record_pages(ui.ho.FT); k == key::PGDN || k == key::PGUP;
         k = ask_match(ui, w.question)) {
      const int to = k == key::PGDN ? pg.next(page) : pg.previous(page);
      if (to == 0) {
        error_beep(ui);
        continue;
      }
      page = to;
      show_match(ui, c, w, page);
    }
    switch (k) {
      case 'Y':
        run.apply();
        break;
      case 'A':
        run.apply();
        CLEARSCREEN(ui);
        // The new box's total is the match count begin returned, and it starts at the matches
        // already done.
        rest.emplace(ui, w.title, total);
        rest->update(done);
        break;
      case 'N':
        ++r.passed;
        break;
      // Esc passes this match and stops; the matches not reached are counted as skipped by finish.
      default:
        ++r.passed;
        r.stopped = true;
        break;
    }
  }
  // finish runs on every path, stopped or not, so the changes gathered so far are written and the
  // journal is closed.
  r.counts = run.finish();
  return r;
}

Walked walk_all(Ui& ui, ChangeRun& run, const ChangeWords& w) {
  Walked r;
  CLEARSCREEN(ui);
  ProgressBox box(ui, w.title, whole_count(ui.ho.RECCOUNT));
  // run_all ticks once per match; the box is then set to the matched count.
  r.counts = run.run_all([&](int64_t done, int64_t) { return box.tick(done); });
  box.update(r.counts.matched);
  r.stopped = box.stopped();
  return r;
}

void summary(Ui& ui, const ChangeRun& run, const Walked& r, const ChangeWords& w) {
  const ChangeCounts& c = r.counts;
  std::vector<std::string> lines;
  lines.push_back("Records " + w.done + ": " + std::to_string(c.changed));
  lines.push_back("Records left as they were: " + std::to_string(c.unchanged));
  lines.push_back("Records refused: " + std::to_string(c.refused));
  for (const ChangeRefusal& x : run.refusals()) {
    // lines already holds the three count lines, so this keeps at most kReasonsShown reasons.
    if (lines.size() >= 3 + kReasonsShown) break;
    lines.push_back("  Record " + std::to_string(x.record) + ": " + x.why);
  }
  // Passed over adds the matches finish left (skipped) to those answered N or Esc.
  lines.push_back("Records passed over: " + std::to_string(c.skipped + r.passed));
  if (c.changed > 0) {
    lines.push_back("");
    lines.push_back("Undo the last change is on the menu");
  }
  show_summary(ui, r.stopped ? w.title + " stopped" : w.title + " finished", lines);
}

}  // namespace

// N is painted as the answer offered; Enter and Esc also answer no, and any other key beeps.
bool ask_yes(Ui& ui, const std::string& question) {
  const HANDOVER& h = ui.ho;
  put_page_text(ui, 25, 1, std::string(79, ' '), h.LABELCOLOR);
  const int col = 40 - static_cast<int>(question.size()) / 2;
  put_page_text(ui, 25, col, question, h.PROMPTCOLOR);
  const int at = col + static_cast<int>(question.size());
  put_page_text(ui, 25, at, "N", h.ANSWERCOLOR);
  cursor_show(ui, true);
  for (;;) {
    SETCURSOR(ui, 25, at);
    const int k = WAITKEYUP(ui);
    if (k == 'Y') return true;
    if (k == 'N' || k == key::ENTER || k == key::ESC) return false;
    error_beep(ui);
  }
}

bool may_change(Ui& ui, SrchState& st) {
  if (st.lock.may_change()) return true;
  show_failure(ui, open_elsewhere(ui.ho.DBNAME));
  return false;
}

std::optional<std::string> ask_criteria(Ui& ui, SrchState& st, const std::string& prompt) {
  for (;;) {
    const std::optional<RecordChoice> c = select_records(ui, st.criteria, prompt);
    if (!c) return std::nullopt;
    // A record-number choice is refused with a message and the selection is asked again; only Esc
    // ends it.
    if (c->mode == SelMode::All) return std::string("ALL");
    if (c->mode == SelMode::Criteria) return st.criteria;
    show_failure(ui, "Give criteria or ALL: one record is changed on its own screen");
  }
}

std::optional<ChangeCounts> count_changes(Ui& ui, SrchState& st, const std::string& criteria,
                                          RecordChange& change) {
  HANDOVER& h = ui.ho;
  std::optional<ChangeCounts> out;
  srch_guard(ui, st, SrchOp::Read, [&] {
    std::optional<ChangeRun> made;
    try {
      // Criteria the run rejects raise BulkFailure: the message is shown and out stays nullopt, as
      // it does for a stopped count.
      made.emplace(ui.fs, h, *st.dta, *st.idx, run_journal_files(ui), criteria,
                   ui.con.clock().now(), change);
    } catch (const BulkFailure& e) {
      show_failure(ui, e.what());
      return;
    }
    ChangeRun& run = *made;
    CLEARSCREEN(ui);
    ProgressBox box(ui, "Counting the records", whole_count(h.RECCOUNT));
    const ChangeCounts c = run.count([&](int64_t walked, int64_t) { return box.tick(walked); });
    // The counts are kept only when the box was not stopped.
    if (!box.stopped()) out = c;
  });
  return out;
}

void run_change_screen(Ui& ui, SrchState& st, const std::string& criteria, RecordChange& change,
                       bool confirm, const ChangeWords& words) {
  HANDOVER& h = ui.ho;
  std::optional<Walked> r;
  try {
    srch_guard(ui, st, SrchOp::Write, [&] {
      open_for_writing(ui, st);
      std::optional<ChangeRun> made;
      try {
        made.emplace(ui.fs, h, *st.dta, *st.idx, run_journal_files(ui), criteria,
                     ui.con.clock().now(), change);
      } catch (const BulkFailure& e) {
        // The run could not be built: the files go back to reading before the failure is shown.
        open_for_reading(ui, st);
        show_failure(ui, e.what());
        return;
      }
      ChangeRun& run = *made;
      r = confirm ? walk_confirming(ui, run, words) : walk_all(ui, run, words);
      // Reopened for reading before the summary, so the record count is taken again after the
      // writes.
      open_for_reading(ui, st);
      if (r->counts.changed > 0) st.changed = true;
      summary(ui, run, *r, words);
    });
  } catch (...) {
    // A run given up leaves the files to be opened again for reading.
    st.close_files();
    throw;
  }
}

}  // namespace tc
