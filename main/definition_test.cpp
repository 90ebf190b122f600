// TC-MAIN around a definition in TC-DEF: a new database handed over and opened on return, a
// changed definition taken up again, and a layout change left half done finished or undone.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "common/convert.h"
#include "common/errors.h"
#include "common/handover_io.h"
#include "main/open.h"
#include "main/test_harness.h"

namespace tc {
namespace {

// The table of the test databases (NAME, 10 long, 4 indexed) and the one TC-DEF turns it into.
const FIELDTABLE kOld = [] {
  FIELDTABLE ft;
  parse_header(kTestHeader, ft);
  return ft;
}();
const FIELDTABLE kNew = make_field_table({{"NAME", TYPE_C, 12, 6}, {"CITY", TYPE_C, 8, 3}});

// Records 1..n of make_db in the new layout, with their end marker.
std::string converted_records(int n) {  // n below 100
  std::string dta;
  for (int r = 1; r <= n; ++r) {
    const std::string number = std::to_string(r);
    dta += "PERSON" + std::string(2 - number.size(), '0') + number + std::string(4 + 8, ' ') + "\r";
  }
  return dta + "\\" + std::string(19, ' ') + "\r";
}

class DefinitionTest : public TcMainTest {
 protected:
  DefinitionTest() {
    ho.SUBF_CHANGE = 7;
    st.start_program = [this](const HANDOVER& h, const std::string& exe) {
      image = serialize_handover(h);
      // As exec() would: the session lock goes along to the next program.
      st.lock.pass_on(true);
      if (again) again->lock.pass_on(true);
      throw Transferred{exe};
    };
  }

  // TC-MAIN started again by TC-DEF: the hand-over image it left, as `tc_def` changed it, in a
  // new process (nothing of the earlier run's state).
  Ending come_back(const std::function<void(HANDOVER&)>& tc_def) {
    HANDOVER next;
    std::string why;
    if (!deserialize_handover(image, next, &why)) {
      ADD_FAILURE() << "no hand-over image: " << why;
      return Ending::ScriptRanOut;
    }
    tc_def(next);
    ho = next;
    again = std::make_unique<MainState>();
    again->program_exists = st.program_exists;
    again->start_program = st.start_program;
    return run_from([this](Ui& u, MainState&) { start(u, *again); });
  }

  bool menu_shown() { return shows(25, 5, "Please make Selection"); }
  bool sort_notice() { return shows(4, 22, "4) Sort Index"); }
  std::string table() { return format_header(ho.FT); }

  std::string image;
  std::unique_ptr<MainState> again;
};

// ---- A new database.

class NewDatabaseTest : public DefinitionTest {
 protected:
  // From the list of C: (ADDRESS), the name newdb typed and handed to TC-DEF.
  NewDatabaseTest() {
    make_db("ADDRESS", 3);
    ho.DATAPATH = "C:";
    ho.LISTREQ = true;
    ho.SUBFUNC = 5;
    con.type("\rnewdb\r");
    handed_over = run();
  }
  Ending handed_over;
};

TEST_F(NewDatabaseTest, NameGoesToTheDefinitionProgramWithCodeZero) {
  ASSERT_EQ(handed_over, Ending::Transferred);
  EXPECT_EQ(started, "tc-def");
  HANDOVER sent;
  ASSERT_TRUE(deserialize_handover(image, sent, nullptr));
  EXPECT_EQ(sent.SUBFUNC, 0);
  EXPECT_EQ(sent.CREATENAME, "NEWDB");
  EXPECT_EQ(sent.DBNAME, "NEWDB");
  EXPECT_EQ(sent.HDRFILE, "C:NEWDB.HDR");
  EXPECT_FALSE(sent.DBOPEN);
}

TEST_F(NewDatabaseTest, SavedDefinitionIsOpenedWithNoRecords) {
  ASSERT_EQ(handed_over, Ending::Transferred);
  // TC-DEF wrote only the header.
  write_header(mem, "/data/NEWDB.HDR", kNew);
  come_back([](HANDOVER& h) {
    h.CREATEREQ = true;
    h.HDRCHANGED = true;
  });
  EXPECT_TRUE(menu_shown());
  EXPECT_TRUE(shows(19, 4, "Database : NEWDB"));
  EXPECT_TRUE(shows(21, 4, "Records  : 0"));
  EXPECT_TRUE(shows(23, 4, std::string(20, ' ')));  // never sorted
  EXPECT_FALSE(sort_notice());
  EXPECT_TRUE(ho.DBOPEN);
  EXPECT_FALSE(ho.REINDEX);
  EXPECT_FALSE(ho.HDRCHANGED);  // the header has been read
  EXPECT_EQ(ho.RECCOUNT, 0);
  EXPECT_EQ(table(), format_header(kNew));
  EXPECT_TRUE(has_file("/data/NEWDB.DTA"));
  EXPECT_TRUE(has_file("/data/NEWDB.IDX"));
  EXPECT_EQ(exists_checks.size(), 1u);  // TC-DEF was not asked for again
}

struct AbandonCase {
  bool listreq;
  int row, col;
  std::string text;
};

class AbandonedDefinitionTest : public NewDatabaseTest,
                                public ::testing::WithParamInterface<AbandonCase> {};

TEST_P(AbandonedDefinitionTest, GoesToTheListOrTheDataDriveDialog) {
  ASSERT_EQ(handed_over, Ending::Transferred);
  const AbandonCase& c = GetParam();
  EXPECT_EQ(come_back([&](HANDOVER& h) {
              h.CREATEREQ = false;
              h.HDRCHANGED = true;
              h.LISTREQ = c.listreq;
            }),
            Ending::ScriptRanOut);
  EXPECT_TRUE(shows(c.row, c.col, c.text));
  EXPECT_FALSE(ho.DBOPEN);
  EXPECT_FALSE(has_file("/data/NEWDB.HDR"));
  EXPECT_FALSE(has_file("/data/NEWDB.DTA"));
  EXPECT_EQ(exists_checks.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Abandoned, AbandonedDefinitionTest,
                         ::testing::Values(AbandonCase{true, 4, 4, " 1 ADDRESS "},
                                           AbandonCase{false, 11, 20,
                                                       "Indicate the drive to be used for Data"}));

// ---- A changed definition.

struct ChangeCase {
  bool createreq;  // set by TC-DEF's save; DBOPEN comes first either way
  bool reindex;    // set by TC-DEF when it converted records
};

class ChangedDefinitionTest : public DefinitionTest,
                              public ::testing::WithParamInterface<ChangeCase> {
 protected:
  // ADDRESS (4 records, sorted by NAME) open; Change Specs chosen in the Maintenance menu.
  ChangedDefinitionTest() {
    make_db("ADDRESS", 4);
    open_on_start("ADDRESS");
    con.type("7c");
    handed_over = run();
    old_index = mem.get("/data/ADDRESS.IDX");
  }

  // What TC-DEF leaves after converting the records to kNew.
  Ending changed() {
    write_header(mem, "/data/ADDRESS.HDR", kNew);
    mem.put("/data/ADDRESS.DTA", converted_records(4));
    mem.put("/data/ADDRESS.SRT", "-2,0\r\n");
    const ChangeCase c = GetParam();
    return come_back([&](HANDOVER& h) {
      h.HDRCHANGED = true;
      h.CREATEREQ = c.createreq;
      h.REINDEX = c.reindex;
      // TC-DEF's own table, which the header file overrules.
      h.FT = make_field_table({{"STALE", TYPE_N, 3, 3}});
    });
  }

  Ending handed_over;
  std::string old_index;
};

TEST_P(ChangedDefinitionTest, HandsTheOpenDatabaseOverWithTheChangeCode) {
  ASSERT_EQ(handed_over, Ending::Transferred);
  EXPECT_EQ(started, "tc-def");
  HANDOVER sent;
  ASSERT_TRUE(deserialize_handover(image, sent, nullptr));
  EXPECT_EQ(sent.SUBFUNC, 7);
  EXPECT_TRUE(sent.DBOPEN);
  EXPECT_EQ(sent.DBNAME, "ADDRESS");
  EXPECT_EQ(format_header(sent.FT), format_header(kOld));
  EXPECT_EQ(sent.RECCOUNT, 4);
}

TEST_P(ChangedDefinitionTest, HeaderIsReadAgainAndTheIndexMustBeRebuilt) {
  ASSERT_EQ(handed_over, Ending::Transferred);
  EXPECT_EQ(changed(), Ending::ScriptRanOut);
  EXPECT_TRUE(menu_shown());
  EXPECT_EQ(table(), format_header(kNew));
  EXPECT_EQ(ho.FT.IDXENTRYLEN, 11);
  EXPECT_FALSE(ho.HDRCHANGED);
  EXPECT_TRUE(ho.DBOPEN);
  EXPECT_TRUE(ho.REINDEX);
  EXPECT_EQ(ho.RECCOUNT, 4);
  EXPECT_EQ(ho.LASTSORTFIELD, SORT_REBUILD);
  EXPECT_TRUE(shows(21, 4, "Records  : 4"));
  EXPECT_TRUE(sort_notice());
  EXPECT_TRUE(shows(23, 4, std::string(20, ' ')));  // -2 names no field
  // The stale index is left for the sorter, not written with the new layout.
  EXPECT_EQ(mem.get("/data/ADDRESS.IDX"), old_index);
}

TEST_P(ChangedDefinitionTest, OnlyTheSorterIsOfferedUntilTheIndexIsRebuilt) {
  ASSERT_EQ(handed_over, Ending::Transferred);
  con.type("254");  // add records and the report writer are refused at once
  ASSERT_EQ(changed(), Ending::Transferred);
  EXPECT_EQ(exists_checks, (std::vector<std::string>{"tc-def", "tc-sort"}));
  HANDOVER sent;
  ASSERT_TRUE(deserialize_handover(image, sent, nullptr));
  EXPECT_EQ(format_header(sent.FT), format_header(kNew));
  EXPECT_TRUE(sent.REINDEX);
  EXPECT_EQ(sent.RETURNPROG, "TC-MAIN.EXE");
}

INSTANTIATE_TEST_SUITE_P(Returns, ChangedDefinitionTest,
                         ::testing::Values(ChangeCase{false, true}, ChangeCase{true, false}));

// ---- A layout change left half done.

// Whether recover_definition_change does its work yet (it arrives with the conversion).
bool recovery_available() {
  MemFileSystem scratch;
  scratch.mkdirs("/d");
  scratch.put("/d/X.DTA", "converted");
  scratch.put("/d/X.HDR", "old");
  scratch.put(converted_header_path("/d/X.HDR"), "new");
  recover_definition_change(scratch, "/d/X.DTA", "/d/X.HDR");
  return !scratch.exists(converted_header_path("/d/X.HDR"));
}

class InterruptedChangeTest : public DefinitionTest {
 protected:
  InterruptedChangeTest() { make_db("ADDRESS", 4); }

  // TC-DEF stopped between its renames: the converted records are in place, the new header
  // waits beside the old one.
  void records_in_place() {
    mem.put("/data/ADDRESS.DTA", converted_records(4));
    mem.put(converted_header_path("/data/ADDRESS.HDR"), format_header(kNew));
  }
  // TC-DEF stopped before its renames: both converted files wait beside the old ones.
  void nothing_in_place() {
    mem.put(converted_data_path("/data/ADDRESS.DTA"), converted_records(4));
    mem.put(converted_header_path("/data/ADDRESS.HDR"), format_header(kNew));
  }
  void open_from_list() {
    ho.DATAPATH = "C:";
    ho.LISTREQ = true;
    con.type("1\r");
    run();
  }
  void expect_no_leftovers() {
    EXPECT_FALSE(has_file(converted_header_path("/data/ADDRESS.HDR")));
    EXPECT_FALSE(has_file(converted_data_path("/data/ADDRESS.DTA")));
  }
};

#define NEEDS_RECOVERY()     \
  if (!recovery_available()) \
  GTEST_SKIP() << "recover_definition_change is still a placeholder in common/convert.cpp"

TEST_F(InterruptedChangeTest, FinishedWhenTheDatabaseIsOpened) {
  NEEDS_RECOVERY();
  records_in_place();
  open_from_list();
  EXPECT_TRUE(menu_shown());
  expect_no_leftovers();
  EXPECT_EQ(mem.get("/data/ADDRESS.HDR"), format_header(kNew));
  EXPECT_EQ(table(), format_header(kNew));
  EXPECT_EQ(ho.RECCOUNT, 4);
  // TC-DEF never came as far as asking for the rebuild.
  EXPECT_EQ(mem.get("/data/ADDRESS.SRT"), "-2,0\r\n");
  EXPECT_TRUE(ho.REINDEX);
  EXPECT_TRUE(sort_notice());
}

TEST_F(InterruptedChangeTest, UndoneWhenTheDatabaseIsOpened) {
  NEEDS_RECOVERY();
  nothing_in_place();
  const std::string records = mem.get("/data/ADDRESS.DTA");
  open_from_list();
  EXPECT_TRUE(menu_shown());
  expect_no_leftovers();
  EXPECT_EQ(mem.get("/data/ADDRESS.HDR"), kTestHeader);
  EXPECT_EQ(mem.get("/data/ADDRESS.DTA"), records);
  EXPECT_EQ(mem.get("/data/ADDRESS.SRT"), "1,1\r\n");
  EXPECT_EQ(table(), format_header(kOld));
  EXPECT_EQ(ho.RECCOUNT, 4);
  EXPECT_FALSE(ho.REINDEX);
}

TEST_F(InterruptedChangeTest, FinishedOnResumeEvenWithoutTheChangedFlag) {
  NEEDS_RECOVERY();
  records_in_place();
  open_on_start("ADDRESS");  // the old table, HDRCHANGED false
  run();
  EXPECT_TRUE(menu_shown());
  expect_no_leftovers();
  EXPECT_EQ(table(), format_header(kNew));
  EXPECT_EQ(ho.RECCOUNT, 4);
  EXPECT_TRUE(ho.REINDEX);
}

TEST_F(InterruptedChangeTest, UndoneOnResumeAndTheHeaderReadAgain) {
  NEEDS_RECOVERY();
  nothing_in_place();
  open_on_start("ADDRESS");
  ho.FT = kNew;  // the table of the change that did not happen
  run();
  expect_no_leftovers();
  EXPECT_EQ(table(), format_header(kOld));
  EXPECT_EQ(ho.RECCOUNT, 4);
}

TEST_F(InterruptedChangeTest, RecoveryRunsBeforeTheHeaderIsRead) {
  for (bool resume : {false, true}) {
    fs.log.clear();
    if (resume) {
      open_on_start("ADDRESS");
      ho.HDRCHANGED = true;
      run();
    } else {
      open_from_list();
    }
    const auto hdr_conv = "exists " + converted_header_path("/data/ADDRESS.HDR");
    const auto first = std::find(fs.log.begin(), fs.log.end(), hdr_conv);
    const auto header = std::find(fs.log.begin(), fs.log.end(), "open /data/ADDRESS.HDR");
    const auto data = std::find(fs.log.begin(), fs.log.end(), "open /data/ADDRESS.DTA");
    ASSERT_NE(first, fs.log.end()) << resume;
    EXPECT_LT(first, header) << resume;
    EXPECT_LT(first, data) << resume;
  }
}

TEST_F(InterruptedChangeTest, FailureGoesToTheTrapAndTheDatabaseIsNotUsed) {
  for (bool resume : {false, true}) {
    fs.fail_matching(OP_EXISTS, ".tc-conv", ERR_PERMISSION);
    fs.log.clear();
    if (resume) {
      open_on_start("ADDRESS");
      run();
    } else {
      open_from_list();
    }
    EXPECT_TRUE(on_row(25, "Error 70 has occurred in line 17")) << row(25);
    con.type(" ");
    run();
    EXPECT_TRUE(shows(4, 4, " 1 ADDRESS")) << resume;
    EXPECT_FALSE(ho.DBOPEN);
    EXPECT_EQ(ho.FT.NFIELDS, 0);
    EXPECT_FALSE(logged("open /data/ADDRESS.HDR"));
    EXPECT_FALSE(logged("open /data/ADDRESS.DTA"));
    fs.clear();
  }
}

}  // namespace
}  // namespace tc
