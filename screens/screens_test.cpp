// The shared screens as another program than the label program uses them: its own prompt, the
// choice handed back, and the file question without a program's trap around it.
#include <gtest/gtest.h>

#include "common/errors.h"
#include "common/fieldtable.h"
#include "screens/error_trap.h"
#include "screens/file_question.h"
#include "screens/output_options.h"
#include "screens/progress.h"
#include "screens/record_selection.h"
#include "tests/fakes/program_test.h"
#include "ui/allsubs.h"
#include "ui/keys.h"
#include "ui/program-flow.h"

namespace tc {
namespace {

struct NoState : ProgramSeams {};
struct NoEnd {};

class ScreensTest : public ProgramFixture<NoState, NoEnd> {
 protected:
  ScreensTest() {
    ho.PUNCTUATION = ".-'&/()#@!?:;$%*+=<>_^[]{}|`";
    ho.DATAPATH = "C:";
    ho.FT = make_field_table({{"LAST", TYPE_C, 12, 4}, {"AGE", TYPE_N, 3, 3}});
    ho.DBNAME = "PEOPLE";
    rebuild_file_names(ho);
    ho.RECCOUNT = 5;
  }
  void enter(const std::string& text) {
    con.press(key::CTRL_END);
    con.type(text);
    con.press(key::ENTER);
  }
};

TEST_F(ScreensTest, RecordSelectionShowsTheCallersPromptAndHandsBackTheChoice) {
  struct Case {
    const char* typed;
    std::optional<SelMode> mode;  // nullopt: Esc after the entry was refused
    int64_t record;
    std::string criteria_after;
  };
  const Case cases[] = {
      {"all", SelMode::All, 0, "all"},
      {"#3", SelMode::One, 3, "AGE > 1"},
      {"age > 40", SelMode::Criteria, 0, "age > 40"},
      {"#6", std::nullopt, 0, "AGE > 1"},       // no such record
      {"LAST IS", std::nullopt, 0, "LAST IS"},  // refused, offered again next time
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    std::string criteria = "AGE > 1";
    enter(c.typed);
    con.type(" ");  // a refusal's message
    con.press(key::ESC);
    const std::optional<RecordChoice> got =
        select_records(ui, criteria, "Export all records where:");
    EXPECT_TRUE(shows(24, 2, "Export all records where:"));
    ASSERT_EQ(got.has_value(), c.mode.has_value());
    if (got) {
      EXPECT_EQ(got->mode, *c.mode);
      EXPECT_EQ(got->record, c.record);
    }
    EXPECT_EQ(criteria, c.criteria_after);
    con.keys.clear();
  }
}

TEST_F(ScreensTest, FileQuestionAsksUntilANameCanBeWritten) {
  mem.mkdirs("/data/SUB");
  mem.put("/data/OLD.CSV", "kept");
  int draws = 0;
  FileQuestion q;
  q.row = 12;
  q.col = 30;
  q.draw = [&] { ++draws; };
  // A directory, then an existing file declined, then accepted.
  for (const char* typed : {"sub\r", "old.csv\rn", "old.csv\ry"}) con.type(typed);
  const FileAnswer a = ask_file_to_write(ui, q);
  EXPECT_EQ(a.path, "C:OLD.CSV");
  EXPECT_EQ(a.key, key::ENTER);
  EXPECT_EQ(draws, 3);
  EXPECT_EQ(beeps(), 1);
  EXPECT_EQ(mem.get("/data/OLD.CSV"), "kept");

  con.press(key::ESC);
  EXPECT_EQ(ask_file_to_write(ui, q).path, "");
}

TEST_F(ScreensTest, ProgressShowsTheCountAndStopsOnEscBetweenRecords) {
  ProgressBox box(ui, "Exporting records", 1000);
  int64_t done = 0;
  while (done < 600 && box.tick(++done)) {
  }
  EXPECT_EQ(done, 600);  // no key: it runs on
  EXPECT_TRUE(box.update(600));
  EXPECT_TRUE(shows(ProgressBox::kTop + 2, 31, "600 of 1000  (60%)"));
  con.type("x");  // another key is not a stop
  con.press(key::ESC);
  while (done < 1000 && box.tick(++done)) {
  }
  EXPECT_LT(done, 1000);
  EXPECT_TRUE(box.stopped());
  EXPECT_FALSE(box.tick(done));
  EXPECT_EQ(WAITKEY(ui), 'x');  // kept for the questions after the pass
}

// The program's own message line stands in for the label program's and tc-exp's: what the trap
// shows goes through it, beeping or clearing the screen first as the case wants.
TEST_F(ScreensTest, TrapShowsEachCaseThroughTheProgramsMessageLine) {
  struct Case {
    int number;
    const char* text;
    bool beep, cleared;
  };
  const Case cases[] = {
      {ERR_DISK_FULL, "Sorry, the Data Disk is full, can't save", true, false},
      {ERR_DEVICE_IO, " Disk I/O error has occurred", false, true},
      {ERR_DISK_NOT_READY, " Disk I/O error has occurred", false, true},
      {ERR_MEDIA, " Disk I/O error has occurred", false, true},
      {ERR_DEVICE_FAULT, "Printer not ready", true, false},
      {ERR_DEVICE_UNAVAILABLE, "Printer not ready", true, false},
      {ERR_FILE_EXISTS, "Program error has occurred. Error 58 at line 7", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::string> shown;
    const ShowMessage show = [&](Ui&, const std::string& text) {
      shown.push_back(text);
      return ' ';
    };
    print_at(ui, 5, 1, "before", ho.PROMPTCOLOR);
    const int beeps_before = beeps();
    EXPECT_FALSE(run_trapped(ui, show, 7, false, [&] { throw TcError(c.number, "test"); }));
    EXPECT_EQ(shown, std::vector<std::string>{c.text + ho.MSGSUFFIX});
    EXPECT_EQ(beeps() - beeps_before, c.beep ? 1 : 0);
    EXPECT_EQ(!on_row(5, "before"), c.cleared);
  }
}

TEST_F(ScreensTest, TrapRetriesADiskNotReadyUntilEscButNeverAFullDisk) {
  std::vector<std::string> shown;
  std::vector<int> answers = {' ', key::ESC};
  const ShowMessage show = [&](Ui&, const std::string& text) {
    shown.push_back(text);
    const int k = answers.front();
    answers.erase(answers.begin());
    return k;
  };
  int calls = 0;
  EXPECT_FALSE(run_trapped(ui, show, 1, true, [&] {
    ++calls;
    throw TcError(ERR_DISK_NOT_READY, "test");
  }));
  EXPECT_EQ(calls, 2);
  const std::string correct = " Disk not ready or write protected, correct" + ho.MSGSUFFIX;
  EXPECT_EQ(shown, (std::vector<std::string>{correct, correct}));

  shown.clear();
  answers = {' '};
  calls = 0;
  EXPECT_FALSE(run_trapped(ui, show, 1, true, [&] {
    ++calls;
    throw TcError(ERR_DISK_FULL, "test");
  }));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(shown,
            std::vector<std::string>{"Sorry, the Data Disk is full, can't save" + ho.MSGSUFFIX});

  EXPECT_TRUE(run_trapped(ui, show, 1, true, [] {}));
}

// A program's own rows sit before and after the initialization string in field order; Up from
// the first field goes to the last, and the port is passed by when no printer is chosen.
TEST_F(ScreensTest, OutputOptionsTakesAProgramsRowsInFieldOrder) {
  std::string visited;
  const auto row = [&](char name, int at) {
    return OutputRow{[&, name, at] { output_prompt(ui, at, std::string("Row <") + name + ">"); },
                     [&, name, at] {
                       visited += name;
                       SETCURSOR(ui, at, kOutputValueCol);
                       return WAITKEYUP(ui);
                     }};
  };
  for (const int last : {key::F10, key::ESC}) {
    SCOPED_TRACE(last);
    visited.clear();
    con.tones.clear();
    OutputSettings s;
    s.letters = "SD";
    s.dest = 'S';
    s.init_row = 14;
    s.rows = {row('A', 12), row('B', 17)};
    s.init_at = 1;
    // Destination, A, the string, B, back up to A, the destination (P refused), up to B.
    for (const int k :
         {key::ENTER, key::DOWN, key::ENTER, key::UP, key::UP, key::UP, int{'P'}, key::UP, last})
      con.press(k);
    EXPECT_EQ(edit_output_options(ui, s), last == key::F10);
    EXPECT_EQ(visited, "ABAB");
    EXPECT_EQ(s.dest, 'S');
    EXPECT_EQ(beeps(), 1);
    EXPECT_TRUE(shows(12, 14, "Row <A>"));
    EXPECT_TRUE(shows(17, 14, "Row <B>"));
    EXPECT_TRUE(shows(14, 14, "Printer initialization string"));
  }
}

}  // namespace
}  // namespace tc
