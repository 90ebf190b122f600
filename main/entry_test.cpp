// The record entry screen driven headless: Add New Records from the main menu, the page as drawn,
// field movement, masked and date fields, formula fields, saving and its failures.
#include "main/entry.h"

#include <gtest/gtest.h>

#include <functional>

#include "common/errors.h"
#include "common/header.h"
#include "main/open.h"
#include "main/test_harness.h"
#include "ui/key-roles.h"

namespace tc {
namespace {

// Attribute values set into the header by the fixture, so that status and label cells can be
// checked by number in the colour tests below.
constexpr int kStatus = 0x1A, kFieldLabel = 0x1D;

// Each test starts from these header settings. It builds a database with make_people, or with the
// harness's make_db and open_on_start. It then drives TC-MAIN with queued keys and checks the
// screen, the tones and the bytes left in the files.
class EntryTest : public TcMainTest {
 protected:
  // Every test needs the default key roles, because the tests press keys by role (Alt-O, Alt-V,
  // Ctrl-L, Ctrl-R, Alt-F) rather than setting them per test.
  EntryTest() {
    set_default_key_roles(ho);
    ho.STATUSCOLOR = kStatus;
    ho.FIELDLABELCOLOR = kFieldLabel;
    ho.LINECHAR = 0xC4;
    // Marks a record as deleted; the deleted-record test writes this same character into the data
    // file.
    ho.DELMARK = '*';
    ho.PUNCTUATION = ".-";
  }

  // Database PEOPLE on C: with the fields of ft, its data and index files as given, open.
  void make_people(const FIELDTABLE& ft, const std::string& dta = "", const std::string& idx = "") {
    // The data and index files start as given, by default empty. A test that checks dta() against
    // an exact string therefore sees only what the entry screen wrote.
    mem.put("/data/PEOPLE.HDR", format_header(ft));
    mem.put("/data/PEOPLE.DTA", dta);
    mem.put("/data/PEOPLE.IDX", idx);
    ho.DATAPATH = "C:";
    ho.DBNAME = "PEOPLE";
    // Run after DATAPATH and DBNAME are set, so the file names it builds come from this database.
    rebuild_file_names(ho);
    ho.FT = ft;
    ho.DBOPEN = true;
  }

  // The data and index files open with the record count, as a screen that calls enter_record
  // leaves them.
  void open_files() {
    // Opens the index only after the data file. The record count is then taken into ho, as
    // enter_record expects when a test calls it directly instead of going through add_records.
    open_data(ui, st);
    open_index(ui, st);
    st.dta->count_records(ho);
  }

  // Runs TC-MAIN into Add New Records with the keys queued after "2".
  Ending add(const std::function<void()>& keys) {
    // Queued ahead of the test's own keys: the main menu reads "2" first and enters Add New
    // Records, which then reads the rest.
    con.type("2");
    keys();
    return run();
  }

  std::string dta() { return mem.get("/data/PEOPLE.DTA"); }
  std::string idx() { return mem.get("/data/PEOPLE.IDX"); }
  // The main menu is taken to be showing when its prompt stands on row 25 at column 5.
  bool menu_shown() { return shows(25, 5, "Please make Selection"); }
  Pos cursor() { return con.screen().cursor; }
  // Counts how many tones of one pitch were played. The tests use it for the 600 and 800 tones of
  // a save and for the 700 tone of a refused letter.
  int tones_of(int hz) const {
    int n = 0;
    for (const auto& t : con.tones) n += t.hz == hz;
    return n;
  }
};

// A record of the data file: the fields as stored, then the status byte.
std::string record(std::initializer_list<std::string> fields) {
  // The fields must already be padded to their widths, because they are joined with no separator.
  // The record's length is therefore the sum of the widths plus one status byte.
  std::string r;
  for (const auto& f : fields) r += f;
  return r + "\r";
}

// The end marker written behind an appended record: "\" over field 1, the rest as appended.
std::string marker_after(const std::string& rec, int flen1) {
  // For an 11-byte record with a 10-wide first field, this gives "\" plus 9 blanks plus "\r". That
  // is the tail seen in the two-record test below.
  return "\\" + std::string(static_cast<size_t>(flen1 - 1), ' ') +
         rec.substr(static_cast<size_t>(flen1));
}

// One field of each type, each with its mask or formula in the last value. TOTAL and UPNAME are
// computed from AMOUNT and NAME, so typing four fields fills all six.
FIELDTABLE every_type() {
  return make_field_table({
      {"NAME", TYPE_C, 10, 4},
      {"AMOUNT", TYPE_N, 8, 0, 2},
      {"BORN", TYPE_D, 8, 0, 0, "  -  -  "},
      {"PHONE", TYPE_U, 13, 0, 0, "(   )   -    "},
      {"TOTAL", TYPE_F, 8, 0, 2, "AMOUNT TIMES 2"},
      {"UPNAME", TYPE_T, 10, 0, 0, "UCASE(NAME)"},
  });
}

TEST_F(EntryTest, EveryFieldTypeIsStoredAsTheDataFileHoldsIt) {
  make_people(every_type());
  add([&] {
    con.type("smith");
    con.press(key::ENTER);
    con.type("12.5");
    con.press(key::ENTER);
    con.type("022988");
    con.press(key::ENTER);
    con.type("5551234567");
    con.press(key::ENTER);  // the two formulas are computed and passed; back to NAME
    con.press(key::F10);
    con.press(key::ESC);  // the next new record
  });
  // AMOUNT 12.5 is kept with two decimals in 8 columns as "   12.50". TOTAL is 12.50 times 2, so "
  // 25.00". UPNAME is NAME in capitals, padded to 10.
  const std::string rec =
      record({"smith     ", "   12.50", "02-29-88", "(555)123-4567", "   25.00", "SMITH     "});
  EXPECT_EQ(dta(), rec + marker_after(rec, 10));
  // The index entry is NAME's first four characters in capitals, then record number 1 in two
  // bytes, low byte first.
  EXPECT_EQ(idx(), std::string("SMIT\x01\x00", 6));
  // One saved record, and Esc on the next new record writes nothing more, so the count stays at
  // one.
  EXPECT_EQ(ho.RECCOUNT, 1);
  EXPECT_TRUE(menu_shown());
}

TEST_F(EntryTest, AccentedLettersAreTypedAndKeyedByTheirPlainCapital) {
  // The key length is 6 here, so the index key takes the first six characters.
  make_people(make_field_table({{"NAME", TYPE_C, 14, 6}}));
  const std::string zoe = "Zo\x89 \x8Fngstr\x94m";  // Zoë Ångström
  add([&] {
    con.type(zoe);
    con.press(key::F10);
    con.press(key::ESC);
  });
  EXPECT_EQ(tones_of(700), 0) << "no letter refused";
  const std::string rec = record({zoe + "  "});
  EXPECT_EQ(dta(), rec + marker_after(rec, 14));
  // Each accented letter appears in the key as its plain capital, while the data file keeps the
  // typed bytes unchanged.
  EXPECT_EQ(idx(), std::string("ZOE AN\x01\x00", 8));
}

TEST_F(EntryTest, SavingPlaysTwoTonesWhenSoundIsOn) {
  // The same add runs with sound on and off. Tones, keys and open files are cleared at the top of
  // each pass so that the second pass counts only its own tones.
  for (bool sound : {true, false}) {
    con.tones.clear();
    con.keys.clear();
    st.close_files();
    make_db("PEOPLE", 0);
    open_on_start("PEOPLE");
    ho.SOUNDON = sound;
    add([&] {
      con.type("A");
      con.press(key::F10);
    });
    // make_db's records are 11 bytes: a 10-wide field and the status byte. With no earlier
    // records, the new record starts at offset 0.
    EXPECT_EQ(dta().substr(0, 11), "A         \r") << sound;
    ASSERT_EQ(tones_of(600), sound ? 1 : 0);
    ASSERT_EQ(tones_of(800), sound ? 1 : 0);
    if (!sound) continue;
    size_t i = 0;
    while (con.tones[i].hz != 600) ++i;
    // The 800 tone must come straight after the 600 one, each lasting one tick. Other tones before
    // them are skipped by the search.
    ASSERT_LT(i + 1, con.tones.size());
    EXPECT_EQ(con.tones[i].ticks, 1);
    EXPECT_EQ(con.tones[i + 1].hz, 800);
    EXPECT_EQ(con.tones[i + 1].ticks, 1);
  }
}

TEST_F(EntryTest, AddsOneRecordAfterAnotherUntilEsc) {
  // Two existing 11-byte records, so the new ones become records 3 and 4.
  make_db("PEOPLE", 2);
  open_on_start("PEOPLE");
  const std::string before = dta();
  add([&] {
    con.type("ANN");
    con.press(key::F10);
    con.type("BOB");
    con.press(key::F10);
    con.press(key::ESC);
  });
  // The old end marker after byte 22 is overwritten by ANN's record. A single end marker follows
  // BOB's, the last one appended.
  EXPECT_EQ(dta(), before.substr(0, 22) + "ANN       \r" + "BOB       \r" + "\\         \r");
  // Skips the two existing 6-byte index entries. The new entries carry record numbers 3 and 4 in
  // their last two bytes.
  EXPECT_EQ(idx().substr(12), std::string("ANN \x03\x00"
                                          "BOB \x04\x00",
                                          12));
  // Two existing records plus the two added.
  EXPECT_EQ(ho.RECCOUNT, 4);
  EXPECT_TRUE(menu_shown());
}

// Dates: MM-DD-YY typed as six digits into the date mask.
TEST_F(EntryTest, InvalidDatesAreRefusedWithTheirMessage) {
  struct Case {
    const char* digits;
    bool valid;
  } cases[] = {{"022988", true}, {"022987", false}, {"043187", false}, {"123100", false},
               {"123199", true}, {"130188", false}, {"000188", false}, {"063187", false}};
  for (const Case& c : cases) {
    make_people(make_field_table({{"NAME", TYPE_C, 4}, {"BORN", TYPE_D, 8, 0, 0, "  -  -  "}}));
    // Each case runs on a fresh database, with the keys and open files of the previous case
    // dropped.
    con.keys.clear();
    st.close_files();
    add([&] {
      con.press(key::ENTER);
      con.type(c.digits);
      con.press(key::ENTER);
    });
    // Refused: February 29 in 87, April 31, June 31, month 13, month 0, and year 00.
    EXPECT_EQ(shows(24, 19, "You entered an Invalid Date  Press any key"), !c.valid) << c.digits;
    if (c.valid) {
      // A valid date is accepted on Enter and moves on. With two fields, moving on from BORN wraps
      // to NAME at row 3, column 14.
      EXPECT_EQ(cursor(), (Pos{3, 14})) << c.digits;  // moved on to NAME
    }
  }
}

TEST_F(EntryTest, AFieldStaysInEditingUntilItsDateIsValid) {
  make_people(make_field_table({{"NAME", TYPE_C, 4}, {"BORN", TYPE_D, 8, 0, 0, "  -  -  "}}));
  // The first Enter after the refusal only removes the message. F10 is then refused again by the
  // same date check, and its message is removed by the next Enter.
  add([&] {
    con.type("x");
    con.press(key::ENTER);
    con.type("022987");
    con.press(key::ENTER);
    con.press(key::ENTER);  // the message goes
    con.press(key::F10);    // refused again: nothing is saved
    con.press(key::ENTER);
    con.press(key::CTRL_HOME);  // the clear key starts the field again
    con.type("022887");
    con.press(key::F10);
  });
  // NAME 4 wide plus BORN 8 plus the status byte. Only the second, valid date is stored.
  EXPECT_EQ(dta().substr(0, 13), record({"x   ", "02-28-87"}));
  EXPECT_FALSE(on_row(24, "Invalid"));
}

TEST_F(EntryTest, CheckDateByTable) {
  struct Case {
    const char* text;
    bool valid;
  } cases[] = {{"02-29-88", true}, {"02/29/87", false}, {"04-31-87", false}, {"12-31-00", false},
               {"01-01-01", true}, {"02-28-87", true},  {"02-30-88", false}, {"12-32-88", false},
               {"11-30-88", true}, {"13-01-88", false}, {" 1- 5-88", true},  {"  -  -  ", false}};
  // A valid date returns without reading a key. An invalid one needs the queued 'x' to end its
  // wait.
  for (const Case& c : cases) {
    if (c.valid) {
      EXPECT_TRUE(check_date(ui, c.text)) << c.text;
      continue;
    }
    con.keys.clear();
    con.press('x');
    EXPECT_FALSE(check_date(ui, c.text)) << c.text;
    // Row 24 is blanked after the key, so the message leaves nothing behind.
    EXPECT_EQ(row(24), std::string(80, ' ')) << c.text;  // cleared again after the key
  }
}

TEST_F(EntryTest, TheInvalidDateMessageStandsOnRow24UntilAKey) {
  // No key is queued, so the wait for a key runs out of script. The message is left on the screen
  // to be inspected.
  EXPECT_THROW(check_date(ui, "04-31-87"), ScriptExhausted);
  EXPECT_TRUE(shows(24, 19, "You entered an Invalid Date  Press any key"));
  EXPECT_EQ(attr(24, 19), ho.NOTICECOLOR);
  // Columns 1 to 18 of row 24 are blank, so the message does not start at column 1.
  EXPECT_TRUE(shows(24, 1, std::string(18, ' ')));
}

TEST_F(EntryTest, AnUntouchedDateSavesEmpty) {
  make_people(make_field_table({{"NAME", TYPE_C, 4}, {"BORN", TYPE_D, 8, 0, 0, "  -  -  "}}));
  add([&] {
    con.type("ab");
    con.press(key::ENTER);
    con.press(key::ENTER);  // BORN left as it was
    con.press(key::F10);
  });
  // A date mask left untouched is stored as blanks, not as the mask's literals.
  EXPECT_EQ(dta().substr(0, 13), record({"ab  ", "        "}));
}

TEST_F(EntryTest, MaskLiteralsAreStoredWithTheDigits) {
  // The "(   )   -    " mask takes ten digits around its literals. "@@  ." takes two input
  // positions, since its blanks and the "." are stored as they stand.
  make_people(make_field_table(
      {{"PHONE", TYPE_U, 13, 0, 0, "(   )   -    "}, {"CODE", TYPE_U, 5, 0, 0, "@@  ."}}));
  add([&] {
    con.type("5551234567");
    con.press(key::ENTER);
    con.type("AB");
    con.press(key::F10);
  });
  EXPECT_EQ(dta().substr(0, 19), record({"(555)123-4567", "  AB."}));
}

TEST_F(EntryTest, MaskEditingKeys) {
  make_people(make_field_table({{"PHONE", TYPE_U, 13, 0, 0, "(   )   -    "}}));
  add([&] {
    con.type("5551234567");
    // The keys are traced on "(555)123-4567": Left goes from the 7 to the 6, and Del blanks the 6.
    con.press(key::LEFT);
    con.press(key::DEL);        // the 6 blanked
    con.press(key::BACKSPACE);  // blanks under the cursor again and steps back onto the 5
    con.type("9");
    // After the 9 replaces the 5, End goes to the last input position, so the 0 replaces the 7.
    con.press(key::END);
    con.type("0");
    con.press(key::F10);
  });
  // The result is "(555)123-49 0": the blanked 6 stays blank between the 9 and the 0.
  EXPECT_EQ(dta().substr(0, 14), record({"(555)123-49 0"}));
}

TEST_F(EntryTest, TheCopyKeyInAMaskedFieldKeepsItsTextForThePasteKey) {
  // Alt-O copies the whole masked text, literal included, into FIELDCLIP. Enter then moves on, and
  // Alt-V pastes it into the plain NAME field.
  make_people(make_field_table({{"PHONE", TYPE_U, 5, 0, 0, "  -  "}, {"NAME", TYPE_C, 5}}));
  add([&] {
    con.type("1234");
    con.press(key::alt('O'));  // stays in the field
    con.press(key::ENTER);
    con.press(key::alt('V'));
    con.press(key::F10);
  });
  EXPECT_EQ(ui.kb.FIELDCLIP, "12-34");
  EXPECT_EQ(dta().substr(0, 11), record({"12-34", "12-34"}));
}

TEST_F(EntryTest, TheQuickLabelKeyInAMaskedFieldKeepsItAndMovesOn) {
  make_people(make_field_table({{"PHONE", TYPE_U, 5, 0, 0, "  -  "}, {"NAME", TYPE_C, 4}}));
  ho.QUICKLABELS = {"F1 CR"};
  add([&] {
    con.type("12");
    con.press(12);  // Ctrl-L
    con.type("ab");
    con.press(key::F10);
  });
  // The partly typed mask is kept as "12-  " and the cursor moves on to NAME, where "ab" is typed.
  EXPECT_EQ(dta().substr(0, 10), record({"12-  ", "ab  "}));
}

TEST_F(EntryTest, AutoAdvanceLeavesAFullMaskAsEnter) {
  // Set before make_people, so the run sees it from the first key.
  ho.AUTOADVANCE = true;
  make_people(make_field_table({{"PHONE", TYPE_U, 5, 0, 0, "  -  "}, {"NAME", TYPE_C, 4}}));
  add([&] { con.type("1234"); });
  // Four digits fill the "  -  " mask. The field is left as if Enter were pressed, so the cursor
  // is on NAME at row 4.
  EXPECT_EQ(cursor(), (Pos{4, 14}));
  EXPECT_TRUE(shows(3, 14, "12-34"));
}

TEST_F(EntryTest, WithoutAutoAdvanceTypingPastTheMaskBeeps) {
  make_people(make_field_table({{"PHONE", TYPE_U, 5, 0, 0, "  -  "}, {"NAME", TYPE_C, 4}}));
  add([&] { con.type("12345"); });
  EXPECT_EQ(cursor(), (Pos{3, 18}));  // still on the last input position
  // The fifth digit has no input position left. It overwrites the last one, so "12-34" becomes
  // "12-35".
  EXPECT_TRUE(shows(3, 14, "12-35"));
  EXPECT_EQ(beeps(), 2);
}

TEST_F(EntryTest, CtrlRInAMaskedFieldCopiesTheLastAcceptedText) {
  // Each record is 4 + 13 + 1 = 18 bytes, so the two records fill the first 36 bytes.
  make_people(
      make_field_table({{"NAME", TYPE_C, 4}, {"PHONE", TYPE_U, 13, 0, 0, "(   )   -    "}}));
  add([&] {
    con.type("a");
    con.press(key::ENTER);
    con.type("5551234567");
    con.press(key::F10);
    con.type("b");
    con.press(key::ENTER);
    con.type("99");
    // The partly typed "99" is replaced by the whole text accepted in PHONE for the record before.
    con.press(18);  // Ctrl-R
    con.press(key::F10);
  });
  const std::string first = record({"a   ", "(555)123-4567"});
  const std::string second = record({"b   ", "(555)123-4567"});
  EXPECT_EQ(dta().substr(0, 36), first + second);
}

TEST_F(EntryTest, CtrlRInATextFieldCopiesTheLastAcceptedText) {
  // 6 + 6 + 1 = 13 bytes per record, so the second record starts at offset 13.
  make_people(make_field_table({{"NAME", TYPE_C, 6}, {"CITY", TYPE_C, 6}}));
  add([&] {
    con.type("ann");
    con.press(key::ENTER);
    con.type("Leeds");
    con.press(key::F10);
    con.type("bob");
    con.press(key::ENTER);
    con.press(18);
    con.press(key::F10);
  });
  EXPECT_EQ(dta().substr(13, 13), record({"bob   ", "Leeds "}));
}

TEST_F(EntryTest, FormulaTooLongForItsFieldShowsAndStoresAsterisks) {
  // The constant formula 123456 needs six characters but BIG is four wide.
  make_people(make_field_table({{"NAME", TYPE_C, 5}, {"BIG", TYPE_F, 4, 0, 0, "123456"}}));
  add([&] {
    con.type("x");
    con.press(key::ENTER);  // BIG is computed and passed
  });
  // The field is filled with asterisks across its width. The cursor wraps back to NAME because BIG
  // is passed, not edited.
  EXPECT_TRUE(shows(4, 14, "**** "));
  EXPECT_EQ(cursor(), (Pos{3, 14}));
  con.keys.clear();
  st.close_files();
  add([&] {
    con.type("x");
    con.press(key::F10);
  });
  // F10 straight from NAME still computes BIG, and the asterisks are what is stored.
  EXPECT_EQ(dta().substr(0, 10), record({"x    ", "****"}));
}

TEST_F(EntryTest, AnAllFormulaDatabaseSavesOneRecordAndReturnsToTheMenu) {
  // No field can be typed in, so the record is computed and saved without any key. A = 2 TIMES 3
  // and B = A PLUS 1.
  make_people(
      make_field_table({{"A", TYPE_F, 4, 2, 0, "2 TIMES 3"}, {"B", TYPE_F, 4, 0, 0, "A PLUS 1"}}));
  // The save and the return to the menu need no keys. The run ends only when the menu waits for a
  // choice.
  EXPECT_EQ(add([] {}), Ending::ScriptRanOut);
  const std::string rec = record({"   6", "   7"});
  EXPECT_EQ(dta(), rec + marker_after(rec, 4));
  // The key length of A is 2, and the first two characters of "   6" are blanks.
  EXPECT_EQ(idx(), std::string("  \x01\x00", 4));  // F keys keep their leading blanks
  EXPECT_TRUE(menu_shown());
}

TEST_F(EntryTest, AFormulaErrorLeavesTheFieldBlankWithTheMessage) {
  make_people(make_field_table({{"NAME", TYPE_C, 4}, {"BAD", TYPE_F, 6, 0, 0, "TIMES TIMES"}}));
  add([&] {
    con.type("x");
    con.press(key::ENTER);
  });
  // The compiler's message for "TIMES TIMES" stands on row 25 until a key is pressed.
  EXPECT_TRUE(on_row(25, " Two operators without an operand between.  Press any key"));
  EXPECT_EQ(attr(25, 41), ho.NOTICECOLOR);
  con.keys.clear();
  st.close_files();
  add([&] {
    con.type("x");
    con.press(key::ENTER);
    con.type("q");  // the message goes; back on NAME
  });
  // BAD is left blank in its 6 columns, plus the column after it. The legend is drawn again once
  // the message goes.
  EXPECT_TRUE(shows(4, 14, "       "));
  EXPECT_EQ(cursor(), (Pos{3, 14}));
  EXPECT_TRUE(shows(25, 3, "<Ctrl-R>eplicate"));
}

// Movement on one page (NAME, CITY, ZIP) and on two (A, B | C, D).
FIELDTABLE two_pages() {
  FIELDTABLE ft =
      make_field_table({{"A", TYPE_C, 5}, {"B", TYPE_C, 5}, {"C", TYPE_C, 5}, {"D", TYPE_C, 5}});
  // Page 1 holds fields 1 and 2 and page 2 holds fields 3 and 4; the first slot is not used.
  ft.PAGEFIELDS = {0, 2, 2, 0, 0, 0, 0};
  // Fields 3 and 4 are moved to rows 3 and 4, so C and D stand where A and B stand on page 1.
  ft.FROW[3] = 3;
  ft.FROW[4] = 4;
  derive_field_values(ft);
  return ft;
}

TEST_F(EntryTest, FieldMovementWrapsOnOneAndOnSeveralPages) {
  struct Case {
    const char* name;
    bool paged;
    std::vector<int> keys;
    int page, row;
  } cases[] = {
      {"up from the first field of one page", false, {key::UP}, 1, 5},
      {"enter past the last field", false, {key::ENTER, key::ENTER, key::ENTER}, 1, 3},
      {"down", false, {key::DOWN}, 1, 4},
      {"end, then home", false, {key::END, key::HOME}, 1, 3},
      {"end", false, {key::END}, 1, 5},
      {"up on page 1 of two", true, {key::UP}, 1, 4},
      {"enter to page 2", true, {key::ENTER, key::ENTER}, 2, 3},
      {"enter past the last page", true, {key::ENTER, key::ENTER, key::ENTER, key::ENTER}, 1, 3},
      {"up from page 2", true, {key::ENTER, key::ENTER, key::UP}, 1, 4},
      {"pgdn", true, {key::PGDN}, 2, 3},
      {"pgdn on the last page", true, {key::PGDN, key::DOWN, key::PGDN}, 2, 4},
      {"pgdn then pgup", true, {key::PGDN, key::DOWN, key::PGUP}, 1, 3},
      {"pgup on page 1", true, {key::DOWN, key::PGUP}, 1, 4},
  };
  // Each case is a fresh run with no typing, so the page and the cursor row show where the keys
  // left the cursor.
  for (const Case& c : cases) {
    make_people(
        c.paged ? two_pages()
                : make_field_table({{"NAME", TYPE_C, 5}, {"CITY", TYPE_C, 5}, {"ZIP", TYPE_C, 5}}));
    con.keys.clear();
    st.close_files();
    add([&] {
      for (int k : c.keys) con.press(k);
    });
    // The page number is read from the status row, row 2, column 62.
    EXPECT_TRUE(shows(2, 62, "Page: " + std::to_string(c.page))) << c.name;
    EXPECT_EQ(cursor(), (Pos{c.row, 14})) << c.name;
    // The data file starts empty here and no case presses F10, so any write would show.
    EXPECT_EQ(dta(), "") << c.name;  // moving never saves
  }
}

TEST_F(EntryTest, ALongFieldScrollsInSixtyColumnsAndLosesItsMarkAfterTheEdit) {
  make_people(make_field_table({{"NOTE", TYPE_C, 70}, {"NAME", TYPE_C, 4}}));
  // 65 characters in a 70-wide field, more than the 60-column window can show at once.
  const std::string text = std::string(30, 'a') + std::string(35, 'b');
  add([&] { con.type(text); });
  // Column 74 is just right of a 60-column window starting at column 14. The "+" shows that text
  // runs on past the window.
  EXPECT_TRUE(shows(3, 74, "+"));  // the editor's mark right of its window
  EXPECT_EQ(attr(3, 74), ho.VALUECOLOR);
  con.keys.clear();
  st.close_files();
  add([&] {
    con.type(text);
    con.press(key::ENTER);
  });
  // After Enter the field shows its first 60 characters and a blank where the "+" was.
  EXPECT_TRUE(shows(3, 14, text.substr(0, 60) + " "));
  EXPECT_EQ(cursor(), (Pos{4, 14}));
}

TEST_F(EntryTest, PgDnOnTheOnlyPageEditsAMaskedFieldAgain) {
  make_people(make_field_table({{"NAME", TYPE_C, 4}, {"PHONE", TYPE_U, 5, 0, 0, "  -  "}}));
  add([&] {
    con.press(key::ENTER);
    con.type("12");
    con.press(key::PGDN);
    con.type("3");  // the field again from its first input position
  });
  // PgDn on the only page starts PHONE again at its first input position. The 3 replaces the 1 and
  // the cursor goes on to column 15.
  EXPECT_EQ(cursor(), (Pos{4, 15}));
  EXPECT_TRUE(shows(4, 14, "32-  "));
}

TEST_F(EntryTest, UpPassesOverFormulaFields) {
  make_people(make_field_table(
      {{"A", TYPE_C, 5}, {"B", TYPE_F, 5, 0, 0, "1"}, {"C", TYPE_T, 5}, {"D", TYPE_C, 5}}));
  add([&] {
    con.press(key::ENTER);  // B is computed, C has no formula and is typed in
    con.press(key::ENTER);
    con.press(key::UP);
  });
  // Enter from A passes B and stops at C, whose T field has no formula; a second Enter goes to D.
  // Up from D passes both C and B and lands on A at row 3.
  EXPECT_EQ(cursor(), (Pos{3, 14}));
}

TEST_F(EntryTest, EscOnAPartlyTypedRecordLeavesTheFilesUnchanged) {
  make_people(every_type());
  add([&] {
    con.type("smith");
    con.press(key::F10);
  });
  con.keys.clear();
  st.close_files();
  const std::string data_before = dta(), index_before = idx();
  // One 58-byte record of every_type (10+8+8+13+8+10 plus the status byte) and its 58-byte end
  // marker.
  ASSERT_EQ(data_before.size(), 116u);
  add([&] {
    con.type("jones");
    con.press(key::ENTER);
    con.type("42");
    con.press(key::ENTER);
    con.type("0101");
    con.press(key::ESC);
  });
  // Several fields were typed and a date was left half done, yet Esc writes nothing to either
  // file.
  EXPECT_EQ(dta(), data_before);
  EXPECT_EQ(idx(), index_before);
  EXPECT_TRUE(menu_shown());
}

TEST_F(EntryTest, DiskFullWhileSavingShowsTheMessageAndKeepsTheDataFile) {
  make_db("PEOPLE", 2);
  open_on_start("PEOPLE");
  const std::string before = dta();
  // Every write to the data file fails as a full disk.
  fs.fail_matching(OP_WRITE, "PEOPLE.DTA", ERR_DISK_FULL);
  add([&] {
    con.type("NEW");
    con.press(key::F10);
  });
  // The full-disk message is shown on row 12 at column 14.
  EXPECT_TRUE(shows(12, 14, " Sorry, the disk is full. Can't save  Press any key"));
  EXPECT_EQ(dta(), before);
  // The failed save closes the database: DBOPEN and the data file's open flag are both false, and
  // the count stays at the two records it had.
  EXPECT_FALSE(ho.DBOPEN);
  EXPECT_EQ(ho.RECCOUNT, 2);
  EXPECT_FALSE(st.data_open);
}

TEST_F(EntryTest, AfterAFullDiskTheMainMenuComesBack) {
  make_db("PEOPLE", 2);
  open_on_start("PEOPLE");
  fs.fail_matching(OP_WRITE, "PEOPLE.DTA", ERR_DISK_FULL);
  add([&] {
    con.type("NEW");
    con.press(key::F10);
    con.press(key::ENTER);
  });
  EXPECT_TRUE(menu_shown());
  // Enter dismisses the message, and the main menu comes back with adding switched off.
  EXPECT_FALSE(st.entry.ADDMODE);
}

TEST_F(EntryTest, LowDiskSpaceWarnsBeforeTheRecord) {
  make_db("PEOPLE", 0);
  open_on_start("PEOPLE");
  // Ten records of 11 bytes need 110 bytes, more than the 100 that are free, so the warning is
  // shown.
  mem.set_free_bytes(100);  // 10 records of 11 bytes do not fit
  add([&] { con.type("x"); });
  EXPECT_TRUE(shows(11, 36, "WARNING..."));
  EXPECT_TRUE(shows(12, 16, "There is disk space left for less than 10 records"));
  EXPECT_TRUE(shows(13, 19, "Press <Enter> to continue or <Esc> to cancel"));
  EXPECT_EQ(attr(11, 36), ho.MENUCOLOR);
  EXPECT_EQ(attr(10, 10), ho.FRAMECOLOR);
  // The warning beeps twice when it appears. The "x" it does not accept gives the third beep.
  EXPECT_EQ(beeps(), 3);  // two on showing, one for the x
}

TEST_F(EntryTest, LowDiskSpaceWarningEnterGoesOnEscCancels) {
  // The same warning is answered with Enter in one pass and with Esc in the other.
  for (int k : {key::ENTER, key::ESC}) {
    make_db("PEOPLE", 0);
    open_on_start("PEOPLE");
    mem.set_free_bytes(100);
    con.keys.clear();
    st.close_files();
    add([&] { con.press(k); });
    if (k == key::ENTER) {
      EXPECT_TRUE(shows(1, 52, "  Adding"));
      // Enter goes on to the record screen, where the free space is shown in bytes, being below
      // ten thousand.
      EXPECT_TRUE(shows(2, 2, "Disk space: 100"));
    } else {
      EXPECT_TRUE(menu_shown());
    }
  }
}

TEST_F(EntryTest, DiskSpaceInThousandsAboveTenThousandBytes) {
  struct Case {
    uint64_t bytes;
    const char* shown;
  } cases[] = {{360500, " 360K"}, {10001, " 10K"}, {10000, " 10000"}, {5000, " 5000"}};
  for (const Case& c : cases) {
    make_db("PEOPLE", 0);
    open_on_start("PEOPLE");
    mem.set_free_bytes(c.bytes);
    con.keys.clear();
    st.close_files();
    add([] {});
    // 360500 bytes show as " 360K" and 10001 as " 10K", in whole thousands dropping the rest.
    // 10000 itself and anything smaller are shown in bytes.
    EXPECT_TRUE(shows(2, 2, std::string("Disk space:") + c.shown + " ")) << c.bytes;
  }
}

// An 80-column row with texts placed at columns; "~" stands for the line character and "{", "}"
// for the arrows up and down.
std::string row_of(std::initializer_list<std::pair<int, std::string>> parts) {
  std::string r(80, ' ');
  // Columns are counted from 1, so a text at column 36 starts at index 35 and overwrites the
  // blanks it covers.
  for (const auto& [col, text] : parts) r.replace(static_cast<size_t>(col - 1), text.size(), text);
  std::string out;
  // row() gives text with these three characters as multi-byte UTF-8, so the marks are swapped for
  // them after the placing. The placing itself works in single-byte columns.
  for (char c : r) {
    if (c == '~')
      out += "\u2500";
    else if (c == '{')
      out += "\u2191";
    else if (c == '}')
      out += "\u2193";
    else
      out += c;
  }
  return out;
}

class PageDrawingTest : public EntryTest {
 protected:
  PageDrawingTest() {
    FIELDTABLE ft = make_field_table({{"NAME", TYPE_C, 10}, {"CITY", TYPE_C, 8}});
    // NAME goes on row 4 and CITY on row 6 at column 30.
    ft.FROW[1] = 4;
    ft.FROW[2] = 6;
    ft.FCOL[2] = 30;
    // Screen text slot 0 is drawn on row 3 and slot 19 on row 22.
    ft.SCREENTEXT[0] = "Customer card";
    ft.SCREENTEXT[19] = "bottom line";
    make_people(ft);
    mem.set_free_bytes(360500);
  }
};

TEST_F(PageDrawingTest, AddingPageCellForCell) {
  add([] {});
  const std::string legend = "<Ctrl-R>eplicate  <{>up  <}>down  <F10> SAVE RECORD  <Esc> Exit";
  // NAME is the field being edited, so its value shows as dots while CITY's is blank. Each label
  // is padded with the line character up to column 12, and its value starts at column 14.
  const std::string expected[25] = {
      row_of({{36, "PEOPLE "}, {52, "  Adding"}, {61, "Record # "}, {70, "       1"}}),
      row_of({{2, "Disk space: 360K"}, {62, "Page: 1"}, {71, "Col:"}, {75, " 1  "}}),
      row_of({{1, "Customer card"}}),
      row_of({{1, "NAME~~~~~~~~ .......... "}}),
      row_of({}),
      row_of({{30, "CITY~~~~~~~~          "}}),
      row_of({}),
      row_of({}),
      row_of({}),
      row_of({}),
      row_of({}),
      row_of({}),
      row_of({}),
      row_of({}),
      row_of({}),
      row_of({}),
      row_of({}),
      row_of({}),
      row_of({}),
      row_of({}),
      row_of({}),
      row_of({{1, "bottom line"}}),
      row_of({}),
      row_of({}),
      row_of({{1, std::string(79, '~')}, {3, legend}}),
  };
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(row(r), expected[r - 1]) << "row " << r;
  EXPECT_EQ(cursor(), (Pos{4, 14}));
  // The cursor waits on NAME's value, and it must be visible for typing.
  EXPECT_TRUE(con.screen().cursor_visible);
}

TEST_F(PageDrawingTest, AddingPageColourRoles) {
  add([] {});
  struct Case {
    int row, col, attr;
  } cases[] = {
      {1, 36, 0x1E},        {1, 54, 0x17},        {1, 61, 0x17},        {1, 77, 0x1E},  // row 1
      {2, 2, kStatus},      {2, 62, kStatus},     {2, 71, kStatus},     {2, 76, kStatus},
      {3, 1, 0x17},         {22, 1, 0x17},                                               // text
      {4, 1, kFieldLabel},  {4, 12, kFieldLabel}, {4, 13, kFieldLabel},                  // labels
      {6, 30, kFieldLabel}, {4, 14, 0x70},        {6, 43, 0x1E},        {6, 51, 0x1E},   // values
      {25, 1, 0x17},        {25, 3, 0x1E},        {25, 10, 0x1E},       {25, 11, 0x17},  // legend
      {25, 79, 0x17},
  };
  // Each case gives a cell and the attribute expected there: row 1, the status row, the screen
  // text, the labels, the values and the legend.
  for (const auto& c : cases) EXPECT_EQ(attr(c.row, c.col), c.attr) << c.row << "," << c.col;
}

TEST_F(PageDrawingTest, TheTitleOfTheFindScreensIsCentredOnRow2) {
  // Set before the run, so the first drawing of the page takes it.
  st.entry.SCREENTITLE = "Find a Record";
  add([] {});
  EXPECT_TRUE(shows(2, 35, "Find a Record"));
  EXPECT_EQ(attr(2, 35), kStatus);
}

TEST_F(EntryTest, ChangingADeletedRecordShowsBlanksAndTheNotice) {
  make_db("PEOPLE", 2);
  open_on_start("PEOPLE");
  std::string data = mem.get("/data/PEOPLE.DTA");
  // Offset 11 is the first byte of record 2, set to DELMARK, which marks that record as deleted.
  data[11] = '*';
  mem.put("/data/PEOPLE.DTA", data);
  open_files();
  // Loads record 2 into the buffer that draw_record_page draws from.
  st.dta->read_record(2);
  st.entry.ADDMODE = false;
  st.cursor.record = 2;
  st.entry.PAGE = 1;
  draw_record_page(ui, st);
  EXPECT_EQ(row(1),
            row_of({{36, "PEOPLE "}, {52, "Changing"}, {61, "Record # "}, {70, "       2"}}));
  // While changing, row 2 shows no disk space and no column number.
  EXPECT_EQ(row(2), row_of({{62, "Page: 1"}, {71, "Col:"}}));
  EXPECT_EQ(row(3), row_of({{1, "NAME~~~~~~~~            "}}));
  EXPECT_TRUE(shows(24, 34, "Deleted Record"));
  EXPECT_EQ(attr(24, 34), ho.WARNCOLOR);
  // The changing prompt replaces the adding legend on row 25.
  EXPECT_EQ(row(25), row_of({{16, "Please enter changes...then <F10> when finished"}}));
  EXPECT_EQ(attr(25, 16), ho.LABELCOLOR);
  EXPECT_EQ(attr(25, 44), ho.VALUECOLOR);
  EXPECT_EQ(attr(25, 48), ho.VALUECOLOR);
  EXPECT_EQ(attr(25, 49), ho.LABELCOLOR);
}

TEST_F(EntryTest, ChangingARecordRewritesItAndItsEntryOnly) {
  make_db("PEOPLE", 3);
  open_on_start("PEOPLE");
  std::string data = dta(), index = idx();
  open_files();
  st.dta->read_record(2);
  st.entry.ADDMODE = false;
  st.cursor.record = 2;
  st.cursor.entry = 2;
  st.entry.PAGE = 1;
  st.FOP = 1;
  draw_record_page(ui, st);
  // The keys are queued before enter_record is called. The test has drawn the page itself, as the
  // header requires of callers.
  con.type("X");
  con.press(key::F10);
  EXPECT_EQ(enter_record(ui, st), EntryEnd::Saved);
  // Typing X overwrites the first character of record 2's field. The 11 bytes of record 2 start at
  // offset 11.
  data.replace(11, 11, "XERSON02  \r");
  // Index entry 2 starts at byte 6. Only its 4-character key changes; its record number stays.
  index.replace(6, 4, "XERS");
  EXPECT_EQ(dta(), data);
  EXPECT_EQ(idx(), index);
  EXPECT_EQ(ho.RECCOUNT, 3);
  // No column number is shown while changing, as the status row was drawn.
  EXPECT_TRUE(shows(2, 71, "Col:     "));  // no column shown while changing
}

TEST_F(EntryTest, EscWhileChangingPutsTheBufferBack) {
  make_db("PEOPLE", 2);
  open_on_start("PEOPLE");
  const std::string data = dta();
  open_files();
  st.dta->read_record(1);
  st.entry.ADDMODE = false;
  st.cursor.record = 1;
  st.cursor.entry = 1;
  draw_record_page(ui, st);
  // ZZ goes into NAME, Enter wraps back to the same only field, and Q is typed before Esc.
  con.type("ZZ");
  con.press(key::ENTER);
  con.type("Q");
  con.press(key::ESC);
  EXPECT_EQ(enter_record(ui, st), EntryEnd::Escaped);
  // The buffer holds the record as read, and the page is drawn from it again.
  EXPECT_EQ(st.dta->field(1), "PERSON01  ");
  EXPECT_TRUE(shows(3, 14, "PERSON01  "));
  EXPECT_EQ(dta(), data);
}

TEST_F(EntryTest, AnAddOnlyFormulaIsTypedInWhileChanging) {
  // The data file holds one record and its end marker. The index holds one entry made only of
  // record number 1, since NAME sets no key length.
  make_people(
      make_field_table({{"NAME", TYPE_C, 4}, {"STAMP", TYPE_F, 4, 0, 0, "5 TIMES 5 ADD ONLY"}}),
      record({"ann ", "  25"}) + "\\   " + "  25\r", std::string("\x01\x00", 2));
  open_files();
  st.dta->read_record(1);
  st.entry.ADDMODE = false;
  st.cursor.record = 1;
  st.cursor.entry = 1;
  draw_record_page(ui, st);
  // While changing, the add-only formula field STAMP is not computed. Enter stops on it like a
  // typed field.
  con.press(key::ENTER);
  // Clears STAMP's text so the 7 is not typed onto the old "  25".
  con.press(key::CTRL_HOME);
  con.type("7");
  con.press(key::F10);
  EXPECT_EQ(enter_record(ui, st), EntryEnd::Saved);
  // The 7 is stored right-aligned in STAMP's four columns.
  EXPECT_EQ(dta().substr(0, 9), record({"ann ", "   7"}));
}

TEST_F(EntryTest, TheFindKeyWhileAddingLeavesForFindRecords) {
  make_db("PEOPLE", 1);
  open_on_start("PEOPLE");
  const std::string data = dta();
  open_files();
  st.entry.ADDMODE = true;
  // Record 2 is the next record after the one in the file, as for a new record.
  st.cursor.record = 2;
  st.cursor.entry = 2;
  st.dta->clear_fields();
  con.type("AB");
  con.press(key::ALT_F);
  EXPECT_EQ(enter_record(ui, st), EntryEnd::Find);
  EXPECT_TRUE(ho.FINDREQ);
  // Leaving for Find Records with "AB" typed writes nothing.
  EXPECT_EQ(dta(), data);
}

TEST_F(EntryTest, AfterTheMacroSetupTheFieldStillReplicates) {
  make_people(make_field_table({{"NAME", TYPE_C, 6}, {"CITY", TYPE_C, 6}}));
  // The first record fills CITY with "Leeds", and Ctrl-R in the second record brings it back after
  // the macro set-up was left.
  add([&] {
    con.type("ann");
    con.press(key::ENTER);
    con.type("Leeds");
    con.press(key::F10);
    con.type("bob");
    con.press(key::alt('K'));  // the macro set-up, left at once
    con.press(key::ESC);
    con.press(key::ENTER);
    con.press(18);
    con.press(key::F10);
  });
  // The second record starts at offset 13, as in the plain Ctrl-R test.
  EXPECT_EQ(dta().substr(13, 13), record({"bob   ", "Leeds "}));
}

TEST_F(EntryTest, TheQuickLabelKeyMovesOnAndRedrawsTheLegend) {
  make_people(make_field_table({{"NAME", TYPE_C, 4}, {"CITY", TYPE_C, 4}}));
  ho.QUICKLABELS = {"F1 CR"};  // one format prints without a question
  add([&] {
    con.type("ab");
    con.press(12);  // Ctrl-L
  });
  // Ctrl-L leaves NAME with "ab  " kept and moves on to CITY on row 4.
  EXPECT_EQ(cursor(), (Pos{4, 14}));
  EXPECT_TRUE(shows(25, 3, "<Ctrl-R>eplicate"));
  EXPECT_TRUE(shows(3, 14, "ab  "));
}

TEST_F(EntryTest, ReindexRefusesToAdd) {
  make_db("PEOPLE", 1);
  open_on_start("PEOPLE");
  // With REINDEX set, adding is refused before anything is drawn or read.
  ho.REINDEX = true;
  con.type("x");
  EXPECT_EQ(add_records(ui, st), Place::MainMenu);
  // The queued "x" is still waiting, so add_records read no key at all.
  EXPECT_EQ(con.keys.size(), 1u);  // no key read
  EXPECT_FALSE(on_row(1, "Adding"));
}

}  // namespace
}  // namespace tc
