// Opening a database from the list, the resume rules of start-up, and row 2's record-number limit.
#include "main/open.h"

#include <gtest/gtest.h>

#include "common/errors.h"
#include "common/header.h"
#include "common/journal.h"
#include "main/attention.h"
#include "main/test_harness.h"

namespace tc {
namespace {

// DATAPATH and LISTREQ make each run start at the database list, so "1\r" picks its first entry.
class OpenTest : public TcMainTest {
 protected:
  OpenTest() {
    ho.DATAPATH = "C:";
    ho.LISTREQ = true;
  }
  // Opens database 1 of the list.
  Ending open_first() {
    con.type("1\r");
    return run();
  }
  bool menu_shown() { return shows(25, 5, "Please make Selection"); }
};

// Sort state "1,0" shows as field NAME with "/D" on the Last Sort line.
TEST_F(OpenTest, MenuShowsTheRecordsAndTheLastSort) {
  make_db("ADDRESS", 7, "1,0\r\n");
  open_first();
  EXPECT_TRUE(menu_shown());
  EXPECT_TRUE(shows(19, 4, "Database : ADDRESS"));
  EXPECT_TRUE(shows(21, 4, "Records  : 7"));
  EXPECT_TRUE(shows(23, 4, "Last Sort: NAME /D"));
  EXPECT_TRUE(ho.DBOPEN);
  EXPECT_FALSE(ho.REINDEX);
  EXPECT_EQ(ho.FT.NFIELDS, 1);
  // The menu waits with both files closed.
  ASSERT_TRUE(st.dta && st.idx);
  EXPECT_FALSE(st.dta->is_open());
  EXPECT_FALSE(st.idx->is_open());
}

// Opening the header is refused. The generic error message then waits on row 25 while the OPENING
// box stays behind it in 0x4F, the prompt colour its text is printed in.
TEST_F(OpenTest, OpeningBoxNamesTheDatabase) {
  make_db("ADDRESS", 1);
  fs.fail_matching(OP_OPEN, "ADDRESS.HDR", ERR_PERMISSION);
  open_first();  // the generic message waits over the box
  EXPECT_TRUE(shows(10, 33, "OPENING  ADDRESS..."));
  EXPECT_EQ(attr(10, 33), 0x4F);
  EXPECT_TRUE(on_row(25, "Error 70 has occurred in line 17")) << row(25);
}

// After the message is dismissed, read_table fails and open_database returns to the list. The
// field table is left with no fields, so nothing can use a table under this name.
TEST_F(OpenTest, UnreadableHeaderLeadsBackToTheList) {
  make_db("ADDRESS", 1);
  fs.fail_matching(OP_OPEN, "ADDRESS.HDR", ERR_PERMISSION);
  con.type("1\r ");
  run();
  EXPECT_TRUE(shows(4, 4, " 1 ADDRESS"));
  EXPECT_FALSE(ho.DBOPEN);
  EXPECT_EQ(ho.FT.NFIELDS, 0);
}

// Esc at the trap's message ends the program through EndProgram as an abnormal termination, with
// the cursor left at row 25, column 1.
TEST_F(OpenTest, EscOnAFailureMessageEndsTheProgram) {
  make_db("ADDRESS", 1);
  fs.fail_matching(OP_OPEN, "ADDRESS.HDR", ERR_PERMISSION);
  con.type("1\r");
  con.press(key::ESC);
  ASSERT_EQ(run(), Ending::Ended);
  EXPECT_FALSE(ended->normal_termination);
  EXPECT_EQ(con.screen().cursor, (Pos{25, 1}));
}

// Headers of several kinds: empty, a junk line, half of a good header, a first line in the wrong
// case, binary bytes (the length argument keeps the embedded zero byte) and a well-formed header
// with numbers it cannot accept. Each one shows the format box and ends at the list with no
// database open.
TEST_F(OpenTest, BadHeadersShowTheirBoxThenTheList) {
  const std::string good = kTestHeader;
  for (const std::string& bad :
       {std::string(), std::string("JUNK\r\n"), good.substr(0, good.size() / 2),
        std::string("tallycrafter 4.0\r\n1,2\r\n"), std::string("\xFF\x00\x01garbage", 10),
        std::string("TALLYCRAFTER 4.0\r\n999,2\r\n1,0,0,0,0,0\r\n")}) {
    make_db("ADDRESS", 1);
    mem.put("/data/ADDRESS.HDR", bad);
    con.type("1\r");
    run();
    EXPECT_TRUE(shows(11, 13, "This Header File is not in the correct format.  Please"));
    EXPECT_TRUE(shows(15, 25, "  Press any key"));
    con.type("1\r ");
    run();
    EXPECT_TRUE(shows(4, 4, " 1 ADDRESS"));
    EXPECT_FALSE(ho.DBOPEN);
  }
}

// Contents for the data, index and sort state files, with the record count and REINDEX value
// expected after the open. records is a float to compare with RECCOUNT.
struct FilesCase {
  std::string dta, idx, srt;
  float records;
  bool reindex;
};

class OpenFilesTest : public OpenTest, public ::testing::WithParamInterface<FilesCase> {};

// Short, cut, empty or junk data and index files are counted and checked, never trusted.
TEST_P(OpenFilesTest, CountsAndChecksWhateverTheFilesHold) {
  const FilesCase& c = GetParam();
  make_db("ADDRESS", 0, c.srt);
  mem.put("/data/ADDRESS.DTA", c.dta);
  mem.put("/data/ADDRESS.IDX", c.idx);
  open_first();
  EXPECT_TRUE(menu_shown());
  EXPECT_EQ(ho.RECCOUNT, c.records);
  EXPECT_EQ(ho.REINDEX, c.reindex);
  // The Sort Index notice shows exactly when REINDEX is set.
  EXPECT_EQ(shows(4, 22, "4) Sort Index"), c.reindex);
}

// Records are 11 bytes: ten characters and a carriage return. A line starting with a backslash is
// not counted, so kRec+kEnd counts 1 and kEnd alone counts 0. An index entry is 6 bytes: four key
// characters and two pointer bytes.
const std::string kRec = "PERSON01  \r";
const std::string kEnd = "\\         \r";
const std::string kEntry = std::string("PERS\x01\x00", 6);

// A cut record after a whole one still counts 1. A missing or cut index sets REINDEX. Fifty 0xFF
// bytes count as 4 records, because 4 × 11 = 44 fits in 50. Sort state "-2,0" sets REINDEX with a
// record present, but not with only the backslash line and no index.
INSTANTIATE_TEST_SUITE_P(
    Files, OpenFilesTest,
    ::testing::Values(FilesCase{"", "", "1,1\r\n", 0, false},
                      FilesCase{kRec + kEnd, kEntry, "1,1\r\n", 1, false},
                      FilesCase{kRec + "PERS", kEntry, "1,1\r\n", 1, false},  // cut record
                      FilesCase{kRec + kRec + kRec, kEntry + kEntry + kEntry, "", 3, false},
                      FilesCase{kRec + kEnd, "", "1,1\r\n", 1, true},    // no index
                      FilesCase{kRec + kEnd, "PE", "1,1\r\n", 1, true},  // cut index
                      FilesCase{std::string(50, '\xFF'), "junk", "x", 4, true},
                      FilesCase{kRec + kEnd, kEntry, "-2,0\r\n", 1, true},  // rebuild
                      FilesCase{kEnd, "", "-2,0\r\n", 0, false}));

// A sort state that asks for a rebuild sets REINDEX and brings up both sort notices on the menu.
TEST_F(OpenTest, SortStateAskingForARebuildShowsTheSortNotice) {
  make_db("ADDRESS", 5, "-2,0\r\n");
  open_first();
  EXPECT_TRUE(ho.REINDEX);
  EXPECT_TRUE(shows(4, 22, "4) Sort Index"));
  EXPECT_TRUE(shows(7, 22, "database must be sorted"));
  EXPECT_TRUE(shows(23, 4, "              "));  // -2 is no field: no Last Sort line
}

// Fifty records with 25 entries, or with entries pointing to records 1001 to 1050.
TEST_F(OpenTest, AnIndexThatDoesNotFitTheRecordsIsReportedAndAsksForTheSort) {
  const std::string kReport = "The Index does not match the Data file  Press any key";
  std::string beyond;
  // Fifty 6-byte entries whose pointers run from 1001 to 1050, all past the 50 records.
  for (int n = 1001; n <= 1050; ++n) beyond += "PERS" + encode_pointer(static_cast<float>(n), 2);
  for (const bool short_index : {true, false}) {
    SCOPED_TRACE(short_index ? "25 entries" : "pointers 1001-1050");
    ho.DBOPEN = false;  // from the list each time, not taken up again
    make_db("ADDRESS", 50);
    const std::string idx = mem.get("/data/ADDRESS.IDX");
    // 25 × 6 = 150 bytes keep the first 25 entries.
    mem.put("/data/ADDRESS.IDX", short_index ? idx.substr(0, 25 * 6) : beyond);
    open_first();
    EXPECT_TRUE(on_row(25, kReport)) << row(25);
    // The report is centred on row 25 in NOTICECOLOR.
    EXPECT_EQ(attr(25, centre_col(static_cast<int>(kReport.size()))), ho.NOTICECOLOR);
    // A key, the menu with the sort notice; Add New Records is refused until the sort.
    con.type("1\r 2");
    run();
    EXPECT_TRUE(menu_shown());
    EXPECT_TRUE(shows(21, 4, "Records  : 50"));
    EXPECT_TRUE(ho.REINDEX);
    EXPECT_TRUE(shows(4, 22, "4) Sort Index"));
    EXPECT_TRUE(shows(7, 22, "database must be sorted"));
    // 51 lines of 11 bytes: the 50 records and the backslash line. The refused Add New Records
    // wrote nothing.
    EXPECT_EQ(mem.get("/data/ADDRESS.DTA").size(), 51u * 11);
  }
}

// A refused read of the data file goes through the trap, which beeps once. The menu still comes
// up, with REINDEX set.
TEST_F(OpenTest, FailingRecordReadGoesToTheTrap) {
  make_db("ADDRESS", 5);
  fs.fail_matching(OP_READ, "ADDRESS.DTA", ERR_PERMISSION);
  open_first();
  EXPECT_TRUE(menu_shown());
  EXPECT_TRUE(ho.REINDEX);
  EXPECT_FALSE(ho.DBOPEN);
  EXPECT_EQ(beeps(), 1);
}

// A drive that is not ready during the count gets its own message. After the keys that follow it,
// Esc leads to the menu.
TEST_F(OpenTest, DriveNotReadyDuringTheCountAsksAndEscGoesToTheMenu) {
  make_db("ADDRESS", 5);
  fs.fail_matching(OP_READ, "ADDRESS.DTA", ERR_DISK_NOT_READY);
  open_first();
  EXPECT_TRUE(on_row(25, "Disk not ready or write protected")) << row(25);
  con.type("1\r");
  con.press(key::ESC);
  run();
  EXPECT_TRUE(menu_shown());
}

// Each line of the key file fills one slot. Here the two lines give key codes 315 and 316, the
// second with empty text, and slot 3, past the file, stays 0.
TEST_F(OpenTest, MacroKeysComeFromTheKeyFile) {
  make_db("ADDRESS", 1);
  mem.put("/data/ADDRESS.KEY", "DONE<ENTER>\r\n\r\n");
  open_first();
  EXPECT_EQ(ho.MACROTEXT[1], "DONE<ENTER>");
  EXPECT_EQ(ho.MACROKEY[1], 315);
  EXPECT_EQ(ho.MACROTEXT[2], "");
  EXPECT_EQ(ho.MACROKEY[2], 316);
  EXPECT_EQ(ho.MACROKEY[3], 0);
}

// The loop covers both a missing key file and one whose read fails. All slots are filled with old
// values first, to show that open_database clears them, and no beep is expected.
TEST_F(OpenTest, MissingOrUnreadableKeyFileClearsTheKeysSilently) {
  for (bool present : {false, true}) {
    make_db("ADDRESS", 1);
    if (present) {
      mem.put("/data/ADDRESS.KEY", "X\r\n");
      fs.fail_matching(OP_READ, "ADDRESS.KEY", ERR_PATH_ACCESS);
    }
    for (int n = 1; n <= MACROSLOTS; ++n) {
      ho.MACROTEXT[n] = "old";
      ho.MACROKEY[n] = static_cast<int16_t>(314 + n);
    }
    // Cleared so the next open starts from the list rather than taking up the database again.
    ho.DBOPEN = false;
    open_first();
    EXPECT_TRUE(menu_shown());
    EXPECT_EQ(beeps(), 0);
    for (int n = 1; n <= MACROSLOTS; ++n) {
      EXPECT_EQ(ho.MACROTEXT[n], "");
      EXPECT_EQ(ho.MACROKEY[n], 0);
    }
    // Drops the injected read failure before the next pass.
    fs.clear();
  }
}

// Quick labels left from another database are dropped on open.
TEST_F(OpenTest, AnotherDatabasesQuickLabelsAreDropped) {
  make_db("ADDRESS", 1);
  ho.QUICKLABELS = {"left over"};
  open_first();
  EXPECT_TRUE(ho.QUICKLABELS.empty());
}

// rebuild_file_names derives the file names from DBNAME, and parse_header gives the file objects
// the field table they are built with. close_files must clear the open flags as well as close both
// files.
TEST_F(OpenTest, CloseFilesClosesTheDatabaseFiles) {
  make_db("ADDRESS", 1);
  ho.DBNAME = "ADDRESS";
  rebuild_file_names(ho);
  ASSERT_TRUE(parse_header(kTestHeader, ho.FT));
  open_data(ui, st);
  open_index(ui, st);
  ASSERT_TRUE(st.dta->is_open() && st.idx->is_open());
  st.close_files();
  EXPECT_FALSE(st.dta->is_open());
  EXPECT_FALSE(st.idx->is_open());
  EXPECT_FALSE(st.data_open || st.index_open);
}

// Main menu row 1 goes back to the database list, which now shows both databases, and leaves no
// database open.
TEST_F(OpenTest, RowOneOpensTheList) {
  make_db("ADDRESS", 1);
  make_db("ZIP", 1);
  con.type("1\r1");
  run();
  EXPECT_TRUE(shows(5, 4, " 2 ZIP"));
  EXPECT_FALSE(ho.DBOPEN);
}

// After the quit dialog is declined, Alt-C shows the data drive dialog with drive C. In the second
// run, Esc on the start-up form asks whether to quit.
TEST_F(OpenTest, AltCAfterAnActionRunsTheDataDriveDialog) {
  make_db("ADDRESS", 1);
  con.type("1\r9");
  con.press(key::ALT_C);  // declines the quit dialog
  run();
  EXPECT_TRUE(shows(11, 20, "Indicate the drive to be used for Data   C"));
  ho.DBOPEN = false;  // the next run starts from the list again
  con.type("1\r9");
  con.press(key::ALT_C);
  con.press(key::ESC);  // the start-up form: Esc asks to quit
  run();
  EXPECT_TRUE(shows(6, 21, "Are you sure you want to Quit (Y/N)? Y"));
}

// An import under its journal, of two records through the record write; cut off by a crash
// after them when `crash`, else completed.
class ImportOpenTest : public OpenTest {
 protected:
  // The journal, data and index paths of ADDRESS.
  const ImportPaths paths{"/data/ADDRESS.UND", "/data/ADDRESS.DTA", "/data/ADDRESS.IDX"};
  // Takes a snapshot of both files of the three-record database before any import.
  ImportOpenTest() {
    make_db("ADDRESS", 3);
    before_dta = mem.get(paths.data);
    before_idx = mem.get(paths.index);
  }
  // crash false runs append_records to completion. crash true writes the journal for three records
  // with the record and entry lengths, then saves the records one by one and never finishes the
  // journal, so its state stays running.
  void import(bool crash) {
    HANDOVER h;
    ASSERT_TRUE(parse_header(kTestHeader, h.FT));
    DataFile dta(mem, h.FT, paths.data);
    IndexFile idx(mem, h.FT, paths.index);
    dta.open_data_file();
    idx.open_index_file();
    dta.count_records(h);
    const std::vector<std::string> added = {"NEWONE    \r", "NEWTWO    \r"};
    if (!crash) return append_records(mem, paths, dta, idx, h, added);
    write_import_journal(mem, paths, 3, dta.reclen(), idx.entry_length());
    for (const std::string& r : added) {
      // The next record number follows the count: 4, then 5.
      const int64_t n = whole_count(h.RECCOUNT) + 1;
      dta.set_record(r);
      const EntryWrite e{n, build_key(h.FT, dta.record())};
      dta.save_record(n, h, idx, &e);
    }
  }
  bool is_before() {
    return mem.get(paths.data) == before_dta && mem.get(paths.index) == before_idx;
  }
  std::string before_dta, before_idx;
};

// The undo brings both files back to their state before the import, marks the journal undone and
// says so once. A second open finds nothing to put back.
TEST_F(ImportOpenTest, ACrashedImportIsUndoneOnOpenAndSaysSo) {
  import(true);
  open_first();
  EXPECT_TRUE(on_row(25, "An interrupted import was undone  Press any key")) << row(25);
  EXPECT_TRUE(is_before());
  // Opened again: nothing more to put back, nothing said.
  con.type("1\r");
  run();
  EXPECT_TRUE(menu_shown());
  EXPECT_TRUE(shows(21, 4, "Records  : 3"));
  EXPECT_FALSE(ho.REINDEX);
  EXPECT_EQ(read_journal(mem, paths.journal).journal.state, JournalState::undone);
}

// Taking the database up again at start-up also undoes the import before the count.
TEST_F(ImportOpenTest, ACrashedImportIsUndoneWhenTakenUpAgain) {
  import(true);
  open_on_start("ADDRESS");
  run();
  EXPECT_TRUE(on_row(25, "An interrupted import was undone  Press any key")) << row(25);
  con.type(" ");
  run();
  EXPECT_TRUE(shows(21, 4, "Records  : 3"));
  EXPECT_TRUE(is_before());
}

// A completed import opens with 3 + 2 = 5 records, and opening it leaves the data file unchanged.
TEST_F(ImportOpenTest, ACompletedImportOpensWithItsRecordsAndNoMessage) {
  import(false);
  const std::string after = mem.get(paths.data);
  open_first();
  EXPECT_TRUE(menu_shown());
  EXPECT_TRUE(shows(21, 4, "Records  : 5"));
  EXPECT_EQ(mem.get(paths.data), after);
}

// In another session the import may still be running: its files are left alone.
TEST_F(ImportOpenTest, AnotherSessionsImportIsLeftAlone) {
  import(true);
  const std::string during = mem.get(paths.data);
  // The lock file is held by another session, so may_change is false and recover_import returns
  // before touching the journal.
  mem.hold_elsewhere("/data/ADDRESS.LCK");
  con.type("1\r");
  run();
  EXPECT_EQ(mem.get(paths.data), during);
  EXPECT_EQ(read_journal(mem, paths.journal).journal.state, JournalState::running);
}

// The resume rules: where start goes with what another program left in HANDOVER.
class ResumeTest : public TcMainTest {
 protected:
  // Every resume test starts with ADDRESS holding 4 records.
  ResumeTest() { make_db("ADDRESS", 4); }
};

// The field name changed in HANDOVER shows on the menu and the header file is never opened, so the
// received table is used. RECCOUNT 99 is recounted from the files to 4.
TEST_F(ResumeTest, OpenDatabaseUsesTheTableItReceived) {
  open_on_start("ADDRESS");
  ho.FT.FNAME[1] = "CUSTOMER    ";
  ho.RECCOUNT = 99;
  run();
  EXPECT_FALSE(logged("open /data/ADDRESS.HDR"));
  EXPECT_TRUE(shows(21, 4, "Records  : 4"));
  EXPECT_TRUE(shows(23, 4, "Last Sort: CUSTOMER /A"));
  EXPECT_TRUE(ho.DBOPEN);
}

// HDRCHANGED on one pass and REINDEX on the other: either one has the header read again, bringing
// back NAME, and HDRCHANGED ends up cleared.
TEST_F(ResumeTest, ChangedHeaderIsReadAgain) {
  for (bool hdrchanged : {true, false}) {
    fs.log.clear();
    open_on_start("ADDRESS");
    ho.FT.FNAME[1] = "CUSTOMER    ";
    ho.HDRCHANGED = hdrchanged;
    ho.REINDEX = !hdrchanged;
    run();
    EXPECT_TRUE(logged("ADDRESS.HDR"));
    EXPECT_FALSE(ho.HDRCHANGED);
    EXPECT_TRUE(shows(23, 4, "Last Sort: NAME /A"));
  }
}

// A header rejected on resume leads to the list, the same as on open.
TEST_F(ResumeTest, RejectedHeaderOnResumeLeadsToTheList) {
  open_on_start("ADDRESS");
  ho.HDRCHANGED = true;
  mem.put("/data/ADDRESS.HDR", "TALLYCRAFTER 3.0\r\n");
  con.type(" ");
  run();
  EXPECT_TRUE(shows(4, 4, " 1 ADDRESS"));
  EXPECT_FALSE(ho.DBOPEN);
}

// A create request for a database that exists opens it.
TEST_F(ResumeTest, CreatedDatabaseIsOpened) {
  ho.DATAPATH = "C:";
  ho.CREATEREQ = true;
  ho.CREATENAME = "ADDRESS";
  run();
  EXPECT_TRUE(shows(19, 4, "Database : ADDRESS"));
  EXPECT_TRUE(ho.DBOPEN);
}

// A create request for a database with no files transfers to tc-def.
TEST_F(ResumeTest, CreateRequestForAMissingDatabaseDefinesItAgain) {
  ho.DATAPATH = "C:";
  ho.CREATEREQ = true;
  ho.CREATENAME = "NEWDB";
  ASSERT_EQ(run(), Ending::Transferred);
  EXPECT_EQ(started, "tc-def");
}

// An open database is taken up before any create or list request is looked at.
TEST_F(ResumeTest, OpenDatabaseComesBeforeCreateAndList) {
  open_on_start("ADDRESS");
  ho.CREATEREQ = true;
  ho.CREATENAME = "NEWDB";
  ho.LISTREQ = true;
  run();
  EXPECT_TRUE(shows(25, 5, "Please make Selection"));
}

TEST_F(ResumeTest, ListRequestShowsTheList) {
  ho.DATAPATH = "C:";
  ho.LISTREQ = true;
  run();
  EXPECT_TRUE(shows(4, 4, " 1 ADDRESS"));
}

// REPEATCHOICE runs the main menu row named by CHOICEKEY as if it had been typed; row 6 transfers
// to tc-lbl.
TEST_F(ResumeTest, RepeatChoiceAfterResumeRunsTheRow) {
  open_on_start("ADDRESS");
  ho.REPEATCHOICE = true;
  ho.CHOICEKEY = "6";
  ASSERT_EQ(run(), Ending::Transferred);
  EXPECT_EQ(started, "tc-lbl");
}

// Back from tc-srch, which may have changed records: Find Records again, the records counted.
TEST_F(ResumeTest, RepeatChoiceThreeShowsFindRecordsWithTheRecordsCounted) {
  open_on_start("ADDRESS");
  ho.RECCOUNT = 99;
  ho.REPEATCHOICE = true;
  ho.CHOICEKEY = "3";
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_TRUE(shows(3, 35, "Find Records"));
  // RECCOUNT 99 is recounted to 4, and REPEATCHOICE is cleared so the row runs only once.
  EXPECT_EQ(ho.RECCOUNT, 4);
  EXPECT_FALSE(ho.REPEATCHOICE);
}

// Row 2 is refused while REINDEX is set, and the menu stays with its sort notice.
TEST_F(ResumeTest, RowTwoRefusedWhileTheIndexNeedsSorting) {
  open_on_start("ADDRESS");
  ho.REINDEX = true;
  con.type("2");
  run();
  EXPECT_TRUE(shows(25, 5, "Please make Selection"));
  EXPECT_TRUE(shows(4, 22, "4) Sort Index"));
}

// The attention box is drawn on its own, with a bare HANDOVER, shadows off and one key queued. The
// empty key queue afterwards shows the box waited for that key.
TEST(RecordLimitScreen, AttentionBox) {
  HANDOVER ho;
  ho.FRAMECOLOR = 0x1B;
  ho.MENUCOLOR = 0x1F;
  ho.MSGSUFFIX = "Press any key";
  ho.SHADOWON = false;
  HeadlessConsole con;
  MemFileSystem fs;
  Ui ui(ho, con, fs);
  con.press(' ');
  record_limit_screen(ui);
  EXPECT_EQ(con.text(8, 21, 1), "╔");
  EXPECT_EQ(con.text(16, 59, 1), "╝");
  EXPECT_EQ(con.screen().at({8, 21}).attr, 0x1B);
  EXPECT_EQ(con.text(9, 34, 9), "ATTENTION");
  const char* lines[] = {"Record count has reached 32767", "To add more records you must",
                         "change index size to <L>arge", "and then Sort the database again.",
                         "This is done in Maintenance."};
  // Each line starts at column 24 of its row, from row 10 down.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(con.text(10 + i, 24, 33).find(lines[i]), 0u) << i;
  EXPECT_EQ(con.text(15, 30, 13), "Press any key");
  EXPECT_TRUE(con.keys.empty());
}

// With 32767 records, row 2 shows the attention box instead of the record screen. The keys that
// follow lead back to the menu.
TEST_F(ResumeTest, RowTwoShowsTheAttentionScreenAtTheSmallLimit) {
  make_db("ADDRESS", 32767);
  open_on_start("ADDRESS");
  con.type("2");
  run();
  EXPECT_TRUE(shows(9, 34, "ATTENTION"));
  con.type("2 ");
  run();
  EXPECT_TRUE(shows(25, 5, "Please make Selection"));
}

// Below the limit, row 2 opens the record screen in Adding mode, which reads the index file.
TEST_F(ResumeTest, RowTwoBelowTheLimitOpensTheRecordScreen) {
  open_on_start("ADDRESS");
  con.type("2");
  run();
  EXPECT_TRUE(shows(1, 52, "  Adding"));
  EXPECT_TRUE(logged("read /data/ADDRESS.IDX"));
}

}  // namespace
}  // namespace tc
