// The export as the user drives it: the options screen, Record Selection, the file question, the
// run with its progress box and the summary, on an in-memory C: drive.
#include "exchange/export_screen.h"

#include <algorithm>

#include "common/errors.h"
#include "common/header.h"
#include "exchange/exp_test.h"
#include "exchange/program.h"
#include "tests/fakes/test_records.h"
#include "ui/allsubs.h"
#include "ui/keys.h"
#include "ui/readdir.h"

namespace tc {
namespace {

class ExportScreenTest : public ExpTest {
 protected:
  // PEOPLE with an amount, opened as tc-exp opens it.
  ExportScreenTest()
      : ExpTest(
            make_field_table(
                {{"FIRST", TYPE_C, 10, 4}, {"LAST", TYPE_C, 12, 4}, {"AMOUNT", TYPE_N, 8, 0, 2}}),
            {{"JOHN", "SMITH", "   12.50"}, {"MARY", "JONES", ""}}) {
    ho.PUNCTUATION = ".-'&/()#@!?:;$%*+=<>_^[]{}|`";  // as the start-up sets it: criteria need "="
    st.dta = std::make_unique<DataFile>(fs, ho.FT, "/data/PEOPLE.DTA");
    st.dta->open_data_file(OpenMode::Read);
    st.idx = std::make_unique<IndexFile>(fs, ho.FT, "/data/PEOPLE.IDX");
    st.idx->open_index_file(OpenMode::Read);
  }

  Ending run() { return run_from(export_screen); }
  // The keys to a new name in a line editor that offers another.
  void retype(const std::string& text) {
    con.press(key::CTRL_HOME);
    con.type(text);
  }
  // F10 on the options, ALL records, the name offered: the run follows.
  void defaults_to_the_run() {
    con.press(key::F10);
    con.type("\r\r");
  }
  std::vector<std::string> data_files() {
    std::vector<std::string> names;
    for (const DirEntry& e : mem.list("/data")) names.push_back(e.name);
    std::sort(names.begin(), names.end());
    return names;
  }
  bool summary_shows(const std::string& text) {
    for (int r = 1; r <= 24; ++r)
      if (on_row(r, text)) return true;
    return false;
  }
  std::string screen() {
    std::string s;
    for (int r = 1; r <= 25; ++r) s += row(r) + "\n";
    return s;
  }
};

TEST_F(ExportScreenTest, FieldListsAcceptedAndRefused) {
  struct Case {
    const char* text;
    std::vector<int> fields;  // when accepted
    bool refused;
  };
  const Case cases[] = {
      {"ALL", {}, false},
      {" all ", {}, false},
      {"", {}, false},
      {"3,first", {3, 1}, false},
      {" Last , 1 ", {2, 1}, false},
      {"1,2,3", {1, 2, 3}, false},
      {"0", {}, true},
      {"4", {}, true},
      {"99999", {}, true},
      {"ZIP", {}, true},
      {"1,,2", {}, true},
      {"1,", {}, true},
      {"1,FIRST", {}, true},
      {"ALL,1", {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const FieldList l = parse_field_list(ho.FT, c.text);
    EXPECT_EQ(!l.refusal.empty(), c.refused) << l.refusal;
    if (!c.refused) {
      EXPECT_EQ(l.fields, c.fields);
    }
  }
}

TEST_F(ExportScreenTest, ARefusedFieldListIsShownAndEditedAgain) {
  ExportChoices c;
  con.press(key::UP);  // from the format up to the field list
  retype("1,ZIP");
  con.press(key::F10);
  EXPECT_THROW(export_options(ui, c), ScriptExhausted);
  EXPECT_TRUE(on_row(25, "There is no field named ZIP")) << row(25);
  EXPECT_EQ(c.fields, "ALL");  // nothing kept from a screen not finished

  con.press(key::UP);
  retype("1,ZIP");
  con.press(key::F10);
  con.type(" ");  // the message
  retype("LAST,1");
  con.press(key::F10);
  EXPECT_TRUE(export_options(ui, c));
  EXPECT_EQ(c.fields, "LAST,1");
}

TEST_F(ExportScreenTest, ChoicesAreKeptForTheNextExportAndEscKeepsTheEarlierOnes) {
  ExportChoices c;
  // JSON Lines has no header row or encoding: its digit moves on to the dates.
  con.type("4IP");
  con.press(key::F10);
  ASSERT_TRUE(export_options(ui, c));
  EXPECT_EQ(c.format, ExportFormat::Jsonl);
  EXPECT_EQ(c.dates, DateStyle::Iso);
  EXPECT_EQ(c.numbers, NumberStyle::Plain);

  con.type("1NB");
  con.press(key::ESC);
  EXPECT_FALSE(export_options(ui, c));
  EXPECT_EQ(c.format, ExportFormat::Jsonl);
  EXPECT_TRUE(c.header_row);

  // Offered again: the format's answer and the dates and numbers as chosen.
  EXPECT_THROW(export_options(ui, c), ScriptExhausted);
  EXPECT_TRUE(shows(6, 66, "4"));
  EXPECT_TRUE(shows(16, 66, "I"));
  EXPECT_TRUE(shows(18, 66, "P"));
  EXPECT_TRUE(shows(12, 66, " "));  // no header row for JSON Lines
}

TEST_F(ExportScreenTest, EachFormatWritesItsFileBesideTheDatabase) {
  struct Case {
    char digit;
    std::vector<std::string> written;
  };
  const Case cases[] = {
      {'1', {"PEOPLE.CSV"}},
      {'2', {"PEOPLE.CSV"}},
      {'3', {"PEOPLE.TAB"}},
      {'4', {"PEOPLE.JSL"}},
      {'5', {"PEOPLE.LAY", "PEOPLE.TXT"}},
      {'6', {"PEOPLE.MRG"}},
      {'7', {"PEOPLE.DB"}},
  };
  const std::vector<std::string> before = data_files();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.digit);
    con.type(std::string(1, c.digit));
    defaults_to_the_run();
    EXPECT_EQ(run(), Ending::ScriptRanOut);  // at the summary
    EXPECT_TRUE(summary_shows("2 records written to C:" + c.written.back())) << screen();
    std::vector<std::string> expected = before;
    expected.insert(expected.end(), c.written.begin(), c.written.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(data_files(), expected);
    for (const std::string& name : c.written) mem.remove("/data/" + name);
  }
}

TEST_F(ExportScreenTest, CsvBytesWithTheBlankNumberWrittenEmptyAndCounted) {
  defaults_to_the_run();
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_EQ(mem.get("/data/PEOPLE.CSV"),
            "FIRST,LAST,AMOUNT\r\n"
            "JOHN,SMITH,12.50\r\n"
            "MARY,JONES,\r\n");
  EXPECT_TRUE(summary_shows("1 value written empty")) << screen();
}

TEST_F(ExportScreenTest, FieldsRecordsAndNameReachTheFile) {
  const std::pair<const char*, const char*> cases[] = {
      {"#2", "JONES,MARY\r\n"},
      {"LAST = SMITH", "SMITH,JOHN\r\n"},
      {"ALL", "SMITH,JOHN\r\nJONES,MARY\r\n"},
  };
  for (const auto& [selection, expected] : cases) {
    SCOPED_TRACE(selection);
    st.export_choices = {};
    con.type("1N\r\r\r");  // CSV without a header row, on to the field list
    retype("LAST,first");
    con.press(key::F10);
    retype(std::string(selection) + "\r");  // Record Selection
    retype("OUT.CSV\r");
    if (mem.exists("/data/OUT.CSV")) con.type("Y");
    EXPECT_EQ(run(), Ending::ScriptRanOut);
    EXPECT_EQ(mem.get("/data/OUT.CSV"), expected) << screen();
    EXPECT_EQ(st.export_choices.file, "C:OUT.CSV");
  }
}

TEST_F(ExportScreenTest, EscAtEachStepWritesNothing) {
  mem.put("/data/PEOPLE.CSV", "earlier");
  const std::vector<std::string> before = data_files();
  const std::vector<std::vector<int>> scripts = {
      {key::ESC},
      {key::F10, key::ESC, key::ESC},
      {key::F10, key::ENTER, key::ESC, key::ESC, key::ESC},
      // The overwrite question declined, then the way back.
      {key::F10, key::ENTER, key::ENTER, 'N', key::ESC, key::ESC, key::ESC},
  };
  for (const auto& keys : scripts) {
    SCOPED_TRACE(keys.size());
    for (const int k : keys) con.press(k);
    EXPECT_NO_THROW(export_screen(ui, st));
    EXPECT_TRUE(con.keys.empty());
    EXPECT_EQ(mem.get("/data/PEOPLE.CSV"), "earlier");
    EXPECT_EQ(data_files(), before);
  }
}

// Esc typed while the run starts is seen by the progress box: the run stops after a record.
TEST_F(ExportScreenTest, AStoppedRunKeepsTheEarlierFile) {
  mem.put("/data/PEOPLE.CSV", "earlier");
  const std::vector<std::string> before = data_files();
  defaults_to_the_run();
  con.type("Y");
  con.press(key::ESC);
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_TRUE(summary_shows("Stopped after 1 record")) << screen();
  EXPECT_TRUE(summary_shows("C:PEOPLE.CSV was left as it was")) << screen();
  EXPECT_EQ(mem.get("/data/PEOPLE.CSV"), "earlier");
  EXPECT_EQ(data_files(), before);
}

TEST_F(ExportScreenTest, AFullDiskShowsTheTrapMessageAndLeavesNothing) {
  mem.put("/data/PEOPLE.CSV", "earlier");
  const std::vector<std::string> before = data_files();
  fs.fail_matching(OP_WRITE, "tc-new", ERR_DISK_FULL);
  defaults_to_the_run();
  con.type("Y");
  EXPECT_EQ(run(), Ending::ScriptRanOut);  // the message waits
  EXPECT_TRUE(on_row(25, "Sorry, the Data Disk is full, can't save")) << row(25);
  EXPECT_EQ(mem.get("/data/PEOPLE.CSV"), "earlier");
  EXPECT_EQ(data_files(), before);
}

}  // namespace
}  // namespace tc
