// Tests of Save (warning, conversion, header, sort state, hand-over) and the index size question.
#include <map>

#include "common/convert.h"
#include "common/errors.h"
#include "common/indexfile.h"
#include "define/test_harness.h"

namespace tc {
namespace {

// Key codes for the scripted console; ESC is the same code that length_warning compares WAITKEY
// against.
constexpr int ESC = 27;
constexpr int ENTER = 13;

// How a call to save_definition ended: it returned normally, it handed over to another program, or
// a screen waited for a key that the script no longer had.
enum class Saved { Returned, Transferred, WaitingForKey };

// ADDRESS: NAME C 6 (index 2), CITY C 5, ZIP N 4; records of 16 bytes.
class SaveTest : public DefTest {
 protected:
  // Builds ADDRESS from the first `records` rows and sets up Changing mode. The entry snapshots
  // equal the current table, so only edits made by the test itself count as length, index or type
  // changes.
  void make_address(int records) {
    // ZIP values are right-aligned in four places, which is how the N field holds them.
    const std::vector<std::vector<std::string>> all = {
        {"SMITH", "PARIS", "  12"}, {"JONES", "ROME", "   7"}, {"BROWN", "OSLO", "1234"}};
    make_db("ADDRESS", {{"NAME", TYPE_C, 6, 2}, {"CITY", TYPE_C, 5}, {"ZIP", TYPE_N, 4}},
            {all.begin(), all.begin() + records});
    // RECCOUNT is a float in HANDOVER, so the int count is converted here.
    change_existing("ADDRESS", static_cast<float>(records));
    st.mode = DefMode::Changing;
    st.entry_taken = true;
    // Every slot is copied, slot 0 included. changed_lengths and index_lengths_changed compare
    // slots 1..NFIELDS, and they see no difference until the test edits one.
    for (int f = 0; f < FIELDSLOTS; ++f) {
      st.ENTRYLEN[f] = ho.FT.FLEN[f];
      st.ENTRYIDXLEN[f] = ho.FT.FIDXLEN[f];
      st.ENTRYTYPE[f] = ho.FT.FTYPE[f];
    }
    st.ENTRYRECLEN = ho.FT.RECLEN;
    // Taken after setup, so `files() == before` later proves that no file on /data was written,
    // removed or left behind.
    before = files();
  }

  // Maps each file name in /data to its bytes, so one comparison covers contents, extra files and
  // missing files.
  std::map<std::string, std::string> files() {
    std::map<std::string, std::string> out;
    for (const auto& e : mem.list("/data")) out[e.name] = mem.get("/data/" + e.name);
    return out;
  }

  // RestartDefinition is not caught here, so a test that expects it sees it come out of save().
  Saved save() {
    try {
      save_definition(ui, st);
    } catch (const Transferred& t) {
      started = t.exe;
      return Saved::Transferred;
    } catch (const ScriptExhausted&) {
      return Saved::WaitingForKey;
    }
    return Saved::Returned;
  }

  // The header as TC-MAIN will read it back.
  FIELDTABLE saved_header() {
    FIELDTABLE ft;
    // A header that fails to parse fails the test but still returns the table, so the expectations
    // that follow also report.
    EXPECT_TRUE(parse_header(mem.get("/data/ADDRESS.HDR"), ft));
    return ft;
  }

  uint8_t ch(int r, int c) { return con.screen().at({r, c}).ch; }

  std::map<std::string, std::string> before;
};

constexpr uint8_t TOP_LEFT = 201;  // the frame's corners in code page 437
constexpr uint8_t BOTTOM_RIGHT = 188;

// NAME goes from 6 to 9 and CITY from 5 to 3, so the warning counts 2 fields. No key is scripted,
// so the warning waits and nothing is written yet.
TEST_F(SaveTest, TheLengthWarningScreen) {
  make_address(3);
  ho.FT.FLEN[1] = 9;
  ho.FT.FLEN[2] = 3;
  EXPECT_EQ(save(), Saved::WaitingForKey);
  // The box corners follow BOX(row, col, width, height): top-left at (row, col) and bottom-right
  // at (row+height-1, col+width+1). Here that is (6,5) and (6+12-1, 5+70+1) = (17,76).
  EXPECT_EQ(ch(6, 5), TOP_LEFT);
  EXPECT_EQ(ch(17, 76), BOTTOM_RIGHT);
  EXPECT_EQ(attr(6, 5), ho.FRAMECOLOR);
  EXPECT_TRUE(shows(7, 10, "Length changes have been made in 2 field(s). If an equipment"));
  EXPECT_TRUE(shows(9, 10, "failure, power failure, media error, etc. occurs during this"));
  EXPECT_TRUE(shows(11, 10, "process, your data could be lost.  Adequate backups should be"));
  EXPECT_TRUE(shows(13, 10, "made before proceeding."));
  EXPECT_TRUE(shows(16, 10, "Press <Enter> to continue or <Esc> to exit without changes"));
  EXPECT_EQ(attr(7, 10), ho.MENUCOLOR);
  // The first text spans columns 10..41 and the space is at 42, so column 43 holds the "2" that
  // PRINT_MENU appended. This checks that the count is also in MENUCOLOR.
  EXPECT_EQ(attr(7, 43), ho.MENUCOLOR);
  EXPECT_EQ(attr(16, 67), ho.MENUCOLOR);
  EXPECT_EQ(files(), before);
}

struct LengthCase {
  const char* what;
  int16_t name_len, city_len;
  std::string data;  // the data file after the save
};

class SaveLengths : public SaveTest, public ::testing::WithParamInterface<LengthCase> {};

// Each record is NAME + CITY + ZIP (4) + the status CR (1), hence name + city + 5. For example, 9
// + 5 + 5 = 19 bytes.
TEST_P(SaveLengths, ConvertsTheRecordsWritesTheHeaderAndHandsOver) {
  const LengthCase& c = GetParam();
  make_address(3);
  ho.FT.FLEN[1] = c.name_len;
  ho.FT.FLEN[2] = c.city_len;
  // Answers the length warning so that the conversion goes ahead.
  con.press(ENTER);
  ASSERT_EQ(save(), Saved::Transferred) << c.what;

  EXPECT_EQ(mem.get("/data/ADDRESS.DTA"), c.data) << c.what;
  // save_definition runs derive_field_values on ho.FT, so the header is compared with the table
  // after its derived values were filled in.
  EXPECT_EQ(mem.get("/data/ADDRESS.HDR"), format_header(ho.FT));
  const FIELDTABLE back = saved_header();
  EXPECT_EQ(back.FLEN[1], c.name_len);
  EXPECT_EQ(back.FLEN[2], c.city_len);
  EXPECT_EQ(back.RECLEN, c.name_len + c.city_len + 5);
  // A conversion sets REINDEX, so the rebuild sort state is expected even though no index length
  // was changed.
  EXPECT_EQ(mem.get("/data/ADDRESS.SRT"), "-2,0\r\n");
  EXPECT_TRUE(handed.REINDEX);
  EXPECT_TRUE(handed.HDRCHANGED);
  EXPECT_TRUE(handed.CREATEREQ);
  EXPECT_EQ(handed.FT.RECLEN, back.RECLEN);
  // The hand-over starts TC-MAIN with the changed HANDOVER, which the test sees as `handed`.
  EXPECT_EQ(started, "tc-main");
  // Nothing but the database's own files is left.
  EXPECT_EQ(mem.list("/data").size(), 3u);
}

// In the first case each record grows from 16 to 9+5+5 = 19 bytes; in the second it shrinks to
// 6+1+5 = 12. The end-marker line takes the new length too.
INSTANTIATE_TEST_SUITE_P(
    Cases, SaveLengths,
    ::testing::Values(LengthCase{"NAME lengthened: padded with blanks, the other fields kept", 9, 5,
                                 "SMITH    PARIS  12\r"
                                 "JONES    ROME    7\r"
                                 "BROWN    OSLO 1234\r"
                                 "\\                 \r"},
                      // 3 records shrink from 16 to 12 bytes: exactly 3 records and the marker, no
                      // stale bytes behind them.
                      LengthCase{"CITY shortened: cut on the right", 6, 1,
                                 "SMITH P  12\r"
                                 "JONES R   7\r"
                                 "BROWN O1234\r"
                                 "\\          \r"}));

// The replace of the data file fails only after every record has been converted, so the progress
// callback has already printed each record number. ERR_DEVICE_IO is one of the two errors that
// failure_words calls "disk error".
TEST_F(SaveTest, TheProgressNumberShowsWhileConverting) {
  make_address(3);
  ho.FT.FLEN[1] = 9;
  con.press(ENTER);
  // Stop right after the records: the screen still shows the conversion.
  fs.fail_matching(OP_REPLACE, "ADDRESS.DTA.", ERR_DEVICE_IO);
  EXPECT_EQ(save(), Saved::WaitingForKey);
  EXPECT_TRUE(on_row(25, "Error 57 (disk error): definition not saved")) << row(25);
  // The conversion box BOX(20,25,30,4) gives corners (20,25) and (23,56).
  EXPECT_EQ(ch(20, 25), TOP_LEFT);
  EXPECT_EQ(ch(23, 56), BOTTOM_RIGHT);
  EXPECT_EQ(attr(20, 25), ho.BOXCOLOR);
  EXPECT_TRUE(shows(21, 30, "Changing field lengths"));
  EXPECT_EQ(attr(21, 30), ho.PROMPTCOLOR);
  // The trailing blank checks that the last number shown is the record count, 3, with nothing
  // printed after it.
  EXPECT_TRUE(shows(22, 37, "3 "));
  EXPECT_EQ(attr(22, 37), ho.PROMPTCOLOR);
  // The old database is whole, and no sort state asks to rebuild an index that still fits.
  EXPECT_EQ(files(), before);
}

// Orders the file operations through the log: the sort state's replace must come after the
// converted data is put in place and before the converted header is.
TEST_F(SaveTest, TheSortStateIsWrittenOnceTheDataIsInPlaceAndBeforeTheHeader) {
  make_address(3);
  ho.FT.FLEN[1] = 9;
  con.press(ENTER);
  ASSERT_EQ(save(), Saved::Transferred);
  // Returns the index of the first logged operation that starts with `prefix`, using rfind at
  // position 0 as a starts-with test. It fails the test and returns -1 if there is none.
  const auto at = [&](const std::string& prefix) {
    for (size_t i = 0; i < fs.log.size(); ++i)
      if (fs.log[i].rfind(prefix, 0) == 0) return static_cast<long>(i);
    ADD_FAILURE() << prefix << " never happened";
    return -1L;
  };
  // Until the converted data is in place an interruption is undone, and the old index fits.
  const long srt = at("replace /data/ADDRESS.SRT.");
  EXPECT_GT(srt, at("replace " + converted_data_path("/data/ADDRESS.DTA") + " ->"));
  EXPECT_LT(srt, at("replace " + converted_header_path("/data/ADDRESS.HDR") + " ->"));
}

// A conversion cut short at each of its file operations in turn, then settled as TC-MAIN settles
// it on open: an undone change leaves the sort state byte for byte as it was, a finished one asks
// for a rebuild.
TEST_F(SaveTest, AnUndoneChangeLeavesTheSortStateAsItWas) {
  // A sort state is put in place first, so that an undone change has something it must restore
  // byte for byte.
  make_address(3);
  mem.put("/data/ADDRESS.SRT", "2,0\r\n");
  before = files();
  ho.FT.FLEN[1] = 9;
  // A copy of the edited definition, restored at the start of each round because a failed save may
  // have changed ho.
  const HANDOVER edited = ho;
  int undone = 0;
  bool finished = false;
  // Round n makes the n-th file operation and every later one fail. The loop ends at the first n
  // where the save gets through to the hand-over, which means every operation was cut once.
  for (int n = 1; !finished; ++n) {
    SCOPED_TRACE("cut at operation " + std::to_string(n));
    // Puts /data back exactly as it was before each round: every file is removed, then the saved
    // bytes are written back.
    for (const auto& e : mem.list("/data")) mem.remove("/data/" + e.name);
    for (const auto& [name, bytes] : before) mem.put("/data/" + name, bytes);
    ho = edited;
    fs.clear();
    fs.fail_from(n, ERR_DEVICE_IO);
    con.press(ENTER);  // at the warning
    finished = save() == Saved::Transferred;
    // The failure set up for the save must not also cut the recovery, which settles the files as
    // TC-MAIN does on open.
    fs.clear();
    recover_definition_change(mem, "/data/ADDRESS.DTA", "/data/ADDRESS.HDR", "/data/ADDRESS.SRT");
    // An unchanged header means the change was undone, and then every file must match. Otherwise
    // the change was completed and must ask for a rebuild.
    if (mem.get("/data/ADDRESS.HDR") == before["ADDRESS.HDR"]) {
      ++undone;
      EXPECT_EQ(files(), before);
    } else {
      EXPECT_EQ(mem.get("/data/ADDRESS.SRT"), "-2,0\r\n");
    }
  }
  // At least six cut points must have been rolled back, so the undo path really runs and is not
  // just skipped over.
  EXPECT_GT(undone, 5);
}

// With zero records convert is false and REINDEX is not set. So there is no warning, no conversion
// and no sort state, only the new header.
TEST_F(SaveTest, NoRecordsWritesOnlyTheHeader) {
  make_address(0);
  ho.FT.FLEN[1] = 9;
  con.press(ENTER);  // must not be taken by a warning
  ASSERT_EQ(save(), Saved::Transferred);
  // The ENTER is still unread, which proves no warning screen took a key.
  EXPECT_EQ(con.keys.size(), 1u);
  EXPECT_EQ(mem.get("/data/ADDRESS.HDR"), format_header(ho.FT));
  EXPECT_EQ(saved_header().FLEN[1], 9);
  EXPECT_EQ(mem.get("/data/ADDRESS.DTA"), before["ADDRESS.DTA"]);
  EXPECT_FALSE(mem.exists("/data/ADDRESS.SRT"));
  EXPECT_TRUE(handed.HDRCHANGED);
  EXPECT_TRUE(handed.CREATEREQ);
}

// CITY gets an index of length 3. Only index_lengths_changed fires; changed_lengths stays 0.
TEST_F(SaveTest, AChangedIndexLengthAsksForARebuildWithoutConverting) {
  make_address(3);
  ho.FT.FIDXLEN[2] = 3;
  ASSERT_EQ(save(), Saved::Transferred);
  EXPECT_EQ(mem.get("/data/ADDRESS.SRT"), "-2,0\r\n");
  EXPECT_EQ(mem.get("/data/ADDRESS.DTA"), before["ADDRESS.DTA"]);
  // The index entry length is NAME's 2 + CITY's 3 + the small pointer size 2 = 7.
  EXPECT_EQ(saved_header().IDXENTRYLEN, 2 + 3 + 2);
  EXPECT_TRUE(handed.REINDEX);
  // Without at least one logged operation, the loop below would pass without checking anything.
  EXPECT_FALSE(fs.log.empty());
  for (const auto& op : fs.log) EXPECT_EQ(op.find(".tc-conv"), std::string::npos) << op;
}

// Only NAME has an index length (2), so it is NAME's type change that asks for the rebuild; CITY's
// alone would not.
TEST_F(SaveTest, ANewTypeOfAnIndexedFieldAsksForARebuild) {
  make_address(3);
  ho.FT.FTYPE[1] = TYPE_N;  // NAME is indexed: its keys are built by type
  ho.FT.FTYPE[2] = TYPE_N;  // CITY is not
  ASSERT_EQ(save(), Saved::Transferred);
  EXPECT_EQ(mem.get("/data/ADDRESS.SRT"), "-2,0\r\n");
  EXPECT_TRUE(handed.REINDEX);
}

// A type change on a field without an index changes neither lengths nor index. The header is
// written alone, with no sort state.
TEST_F(SaveTest, ANewTypeOfAFieldWithoutIndexNeedsNoRebuild) {
  make_address(3);
  ho.FT.FTYPE[2] = TYPE_N;
  ASSERT_EQ(save(), Saved::Transferred);
  EXPECT_FALSE(mem.exists("/data/ADDRESS.SRT"));
  EXPECT_FALSE(handed.REINDEX);
}

// A rename alone leaves the data file as it was and asks for no rebuild. The hand-over still
// reports a changed header and asks for the database to be created.
TEST_F(SaveTest, UnchangedLengthsWriteTheHeaderAlone) {
  make_address(3);
  ho.FT.FNAME[3] = "POSTCODE    ";
  ASSERT_EQ(save(), Saved::Transferred);
  EXPECT_EQ(mem.get("/data/ADDRESS.HDR"), format_header(ho.FT));
  EXPECT_EQ(mem.get("/data/ADDRESS.DTA"), before["ADDRESS.DTA"]);
  EXPECT_FALSE(mem.exists("/data/ADDRESS.SRT"));
  EXPECT_FALSE(handed.REINDEX);
  EXPECT_TRUE(handed.HDRCHANGED);
  EXPECT_TRUE(handed.CREATEREQ);
}

// Opening the new header fails, so the screen stops while the header box is up. write_definition
// passes `true` for the frame here whatever BOXFRAME says.
TEST_F(SaveTest, TheHeaderBoxShowsWhileTheHeaderIsWritten) {
  make_address(3);
  ho.BOXFRAME = false;  // this box is framed all the same
  fs.fail_matching(OP_OPEN, "ADDRESS.HDR.", ERR_DEVICE_IO);
  EXPECT_EQ(save(), Saved::WaitingForKey);
  EXPECT_EQ(ch(11, 25), TOP_LEFT);
  // BOX(11,25,30,3) gives corners (11,25) and (11+3-1, 25+30+1) = (13,56).
  EXPECT_EQ(ch(13, 56), BOTTOM_RIGHT);
  EXPECT_EQ(attr(11, 25), ho.BOXCOLOR);
  EXPECT_TRUE(shows(12, 29, "Saving new Header file"));
  EXPECT_EQ(attr(12, 29), ho.PROMPTCOLOR);
  EXPECT_EQ(files(), before);
}

// ESC at the warning calls leave_menu, which takes the ENTER as "resume", then throws
// RestartDefinition before anything is opened.
TEST_F(SaveTest, EscAtTheWarningWritesNothing) {
  make_address(3);
  ho.FT.FLEN[1] = 9;
  con.press(ESC);
  con.press(ENTER);  // resume, in the leave menu
  EXPECT_THROW(save(), RestartDefinition);
  EXPECT_EQ(files(), before);
  for (const auto& op : fs.log) EXPECT_NE(op.rfind("open", 0), 0u) << op;
}

// Free bytes on the drive, and whether the size check refuses them before any file is touched.
struct SpaceCase {
  const char* what;
  uint64_t free;
  bool refused;
};

class SaveSpace : public SaveTest, public ::testing::WithParamInterface<SpaceCase> {};

// The check compares conversion_bytes with the free space using `>`, so an exact fit passes. 75 is
// one byte short. 9 covers only the growth (3 bytes × 3 records), not the whole new file.
TEST_P(SaveSpace, TheWholeNewFileMustFit) {
  const SpaceCase& c = GetParam();
  make_address(3);
  ho.FT.FLEN[1] = 9;
  FIELDTABLE wanted = ho.FT;
  derive_field_values(wanted);
  // 3 records plus the marker line at 19 bytes each: 4 × 19 = 76.
  ASSERT_EQ(conversion_bytes(wanted, 3), 76u);  // 3 records and the marker, 19 bytes each
  mem.set_free_bytes(c.free);
  con.press(ENTER);
  if (c.refused) {
    EXPECT_EQ(save(), Saved::WaitingForKey) << c.what;
    EXPECT_EQ(ch(10, 15), TOP_LEFT);
    EXPECT_EQ(ch(13, 66), BOTTOM_RIGHT);
    EXPECT_EQ(attr(10, 15), ho.MENUCOLOR);
    EXPECT_TRUE(shows(11, 9, "Not enough disk space to increase field lengths  Press any key"));
    EXPECT_EQ(attr(11, 9), ho.MENUCOLOR);
  } else {
    // The records fit; the new header beside the old one does not.
    EXPECT_EQ(save(), Saved::WaitingForKey) << c.what;
    // All 76 bytes go to the records, so writing the header beside the old one then fails with
    // ERR_DISK_FULL. save_failed words that differently from other errors.
    EXPECT_TRUE(on_row(25, "Sorry, the disk is full. Can't save")) << row(25);
  }
  EXPECT_EQ(files(), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveSpace,
                         ::testing::Values(SpaceCase{"room for the records exactly", 76, false},
                                           SpaceCase{"one byte short", 75, true},
                                           SpaceCase{"room for the growth only", 9, true}));

// Three keys: continue at the warning, dismiss the space message, and resume in the leave menu.
// not_enough_space then restores the entry lengths and returns without writing.
TEST_F(SaveTest, NotEnoughSpaceGoesBackToTheMenuWithTheOldLengths) {
  make_address(3);
  ho.FT.FLEN[1] = 9;
  mem.set_free_bytes(20);
  con.press(ENTER);  // at the warning
  con.press(ENTER);  // after the message
  con.press(ENTER);  // resume, in the leave menu
  EXPECT_EQ(save(), Saved::Returned);
  EXPECT_EQ(files(), before);
  EXPECT_EQ(ho.FT.FLEN[1], 6);
  // 6 + 5 + 4 + 1 = 16, the record length at entry.
  EXPECT_EQ(ho.FT.RECLEN, 16);
}

// The full disk hits while the new data file is being written. The old files stay, and ho keeps
// the typed definition so that Save can try again.
TEST_F(SaveTest, AFullDiskDuringTheConversionLeavesTheOldDatabase) {
  make_address(3);
  ho.FT.FLEN[1] = 9;
  con.press(ENTER);
  fs.fail_matching(OP_WRITE, ".tc-conv", ERR_DISK_FULL);
  EXPECT_EQ(save(), Saved::WaitingForKey);
  EXPECT_TRUE(on_row(25, "Sorry, the disk is full. Can't save  Press any key")) << row(25);
  EXPECT_EQ(files(), before);
  EXPECT_EQ(ho.FT.FLEN[1], 9);  // the definition is kept
}

// With only a rename pending and 10 free bytes, the header write fails. After the key that
// dismisses the message, save returns with the typed name kept.
TEST_F(SaveTest, AFullDiskDuringTheHeaderWriteLeavesTheOldHeader) {
  make_address(3);
  ho.FT.FNAME[3] = "POSTCODE    ";
  mem.set_free_bytes(10);
  con.press(ENTER);  // after the message
  EXPECT_EQ(save(), Saved::Returned);
  EXPECT_EQ(files(), before);
  EXPECT_EQ(ho.FT.FNAME[3], "POSTCODE    ");
}

// A save that fails says what failed and keeps every field typed: Save tries again.
TEST_F(SaveTest, AFailedSaveKeepsTheDefinitionForAnotherTry) {
  // The data path names a drive that DRIVES does not map. The save then fails with the error that
  // failure_words calls "drive not ready".
  ho.DATAPATH = "Q:";  // a drive with nothing behind it
  define_new("NEWDB");
  ho.FT = make_field_table({{"NAME", TYPE_C, 20, 4}, {"CITY", TYPE_C, 12}});
  const FIELDTABLE typed = ho.FT;
  con.type("S");
  EXPECT_EQ(run_from(definition_menu), Ending::ScriptRanOut);
  EXPECT_TRUE(on_row(25, "Error 71 (drive not ready): definition not saved  Press any key"))
      << row(25);
  // The second S fails again and the space dismisses its message, leaving the definition menu
  // waiting for its next key.
  con.type("S ");
  EXPECT_EQ(run_from(definition_menu), Ending::ScriptRanOut);
  // Back in the definition menu with the fields on the list.
  EXPECT_TRUE(on_row(25, "<S>ave")) << row(25);
  EXPECT_TRUE(on_row(4, "NAME")) << row(4);
  EXPECT_TRUE(on_row(5, "CITY")) << row(5);
  EXPECT_EQ(ho.FT.NFIELDS, 2);
  EXPECT_EQ(ho.FT.FNAME[1], typed.FNAME[1]);
  EXPECT_EQ(ho.FT.FLEN[2], typed.FLEN[2]);
  // The drive is there now: the same definition is saved.
  ho.DRIVES = {"C=/data", "Q=/q"};
  mem.mkdirs("/q");
  con.type("S");
  EXPECT_EQ(run_from(definition_menu), Ending::Transferred);
  FIELDTABLE saved;
  ASSERT_TRUE(parse_header(mem.get("/q/NEWDB.HDR"), saved));
  EXPECT_EQ(saved.NFIELDS, 2);
  EXPECT_TRUE(handed.CREATEREQ);
}

// The lock is held by another session, so this one gets only Viewer access and may_change refuses
// the save before anything is counted or written.
TEST_F(SaveTest, NothingIsSavedWhileAnotherSessionHasTheDatabase) {
  make_address(3);
  mem.hold_elsewhere("/data/ADDRESS.LCK");
  ASSERT_EQ(st.lock.take(fs, "/data/ADDRESS.HDR"), Access::Viewer);
  ho.FT.FLEN[1] = 9;
  con.press(ENTER);  // after the message
  EXPECT_EQ(save(), Saved::Returned);
  EXPECT_EQ(beeps(), 1);
  EXPECT_EQ(files(), before);
  EXPECT_EQ(ho.FT.FLEN[1], 9);
  // With no key left, the refusal message stays on row 25 to be read.
  EXPECT_EQ(save(), Saved::WaitingForKey);
  EXPECT_TRUE(on_row(25, "ADDRESS is open in another session: definition not saved")) << row(25);
}

// TC-MAIN owns the lock and passes it on. The definition program takes it over as Owner, and its
// save passes it on again.
TEST_F(SaveTest, TheProgramTakesOverTheLockOfTheDatabase) {
  make_address(3);
  SessionLock main;  // TC-MAIN, which started this program
  ASSERT_EQ(main.take(fs, "/data/ADDRESS.HDR"), Access::Owner);
  main.pass_on(true);
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_EQ(st.lock.access(), Access::Owner);
  ho.FT.FNAME[3] = "POSTCODE    ";
  EXPECT_EQ(save(), Saved::Transferred);
  EXPECT_TRUE(mem.lock_passed_on("/data/ADDRESS.LCK"));
}

// The pointer size before the question, the key pressed, and the pointer size expected after it.
struct SizeCase {
  int16_t size;
  int key;
  int16_t after;
};

class IndexSize : public SaveTest, public ::testing::WithParamInterface<SizeCase> {};

// Both Y and y toggle; N, ENTER and ESC leave the size alone. The index entry length is NAME's
// index of 2 plus the pointer size.
TEST_P(IndexSize, TogglesOnYOnly) {
  const SizeCase& c = GetParam();
  make_address(3);
  ho.FT.IDXPTRSIZE = c.size;
  derive_field_values(ho.FT);
  con.press(c.key);
  index_size(ui, st);
  EXPECT_TRUE(
      shows(11, 26, std::string("Current index size is ") + (c.size == 2 ? "SMALL" : "LARGE")));
  EXPECT_EQ(attr(11, 26), ho.LABELCOLOR);
  EXPECT_TRUE(shows(13, 23, "Would you like to change it (Y/N)?"));
  EXPECT_EQ(attr(13, 23), ho.VALUECOLOR);
  EXPECT_EQ(ho.FT.IDXPTRSIZE, c.after);
  EXPECT_EQ(ho.FT.IDXENTRYLEN, 2 + c.after);
  // The index on disk has the old pointer size.
  EXPECT_EQ(ho.REINDEX, c.after != c.size);
}

INSTANTIATE_TEST_SUITE_P(Cases, IndexSize,
                         ::testing::Values(SizeCase{2, 'Y', 4}, SizeCase{2, 'y', 4},
                                           SizeCase{4, 'Y', 2}, SizeCase{2, 'N', 2},
                                           SizeCase{4, ENTER, 4}, SizeCase{4, ESC, 4}));

// The boundary pairs pin down the rule: a large index is offered back only while RECCOUNT is below
// 32768, and a small one is always offered.
TEST_F(SaveTest, TheIndexSizeChoiceIsOfferedWhileASmallIndexCanHoldTheRecords) {
  struct {
    int16_t size;
    float records;
    bool offered;
  } const cases[] = {{2, 40000, true}, {4, 40000, false}, {4, 32767, true}, {4, 32768, false}};
  for (const auto& c : cases) {
    ho.FT.IDXPTRSIZE = c.size;
    ho.RECCOUNT = c.records;
    EXPECT_EQ(index_size_offered(ho), c.offered) << c.size << " " << c.records;
  }
}

// The address table starts with the small pointer size, so Y switches it to 4. With records
// present the save must also ask for a rebuild.
TEST_F(SaveTest, ANewSizeIsSavedWithARebuild) {
  make_address(3);
  con.press('Y');
  index_size(ui, st);
  ASSERT_EQ(save(), Saved::Transferred);
  EXPECT_EQ(saved_header().IDXPTRSIZE, 4);
  EXPECT_EQ(mem.get("/data/ADDRESS.SRT"), "-2,0\r\n");
}

}  // namespace
}  // namespace tc
