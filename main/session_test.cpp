// Two sessions on one database: the lock TC-MAIN holds while a database is open, and every change
// refused while another session has it.
#include "main/session.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "common/convert.h"
#include "main/test_harness.h"

namespace tc {
namespace {

constexpr char kLock[] = "/data/ADDRESS.LCK";
constexpr char kRefused[] = "ADDRESS is open in another session: it cannot be changed";

class SessionTest : public TcMainTest {
 protected:
  SessionTest() {
    ho.DATAPATH = "C:";
    ho.LISTREQ = true;
    ho.DELMARK = '~';
    make_db("ADDRESS", 3);
  }
  // The files of /data with their bytes, to see that nothing was written.
  std::map<std::string, std::string> files() {
    std::map<std::string, std::string> out;
    for (const auto& e : mem.list("/data")) out[e.name] = mem.get("/data/" + e.name);
    return out;
  }
  bool menu_shown() { return shows(25, 5, "Please make Selection"); }
};

TEST_F(SessionTest, HeldWhileOpenLetGoWithTheListAndPassedOnAtATransfer) {
  con.type("1\r");
  run();
  EXPECT_TRUE(menu_shown());
  EXPECT_TRUE(mem.locked(kLock));
  EXPECT_EQ(st.lock.access(), Access::Owner);
  con.type("1");  // the database is taken up again; Open a Database goes back to the list
  run();
  EXPECT_TRUE(shows(23, 5, "Enter number of database")) << row(23);
  EXPECT_FALSE(mem.locked(kLock));
  con.type("1\r6");  // Label Printing
  EXPECT_EQ(run(), Ending::Transferred);
  EXPECT_TRUE(mem.lock_passed_on(kLock));
}

TEST_F(SessionTest, AnotherSessionsDatabaseOpensToLookAtOnly) {
  mem.hold_elsewhere(kLock);
  con.type("1\r");
  run();
  EXPECT_TRUE(
      on_row(25, "ADDRESS is open in another session: it can be looked at only  Press any key"))
      << row(25);
  con.type("1\r ");
  run();
  EXPECT_TRUE(menu_shown());
  EXPECT_TRUE(shows(21, 4, "Records  : 3"));
  EXPECT_EQ(st.lock.access(), Access::Viewer);
}

// The keys after opening, each a change of the database.
class RefusedChange : public SessionTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(RefusedChange, SaysWhyAndWritesNothing) {
  mem.hold_elsewhere(kLock);
  const auto before = files();
  con.type(std::string("1\r ") + GetParam());
  EXPECT_EQ(run(), Ending::ScriptRanOut);
  EXPECT_TRUE(on_row(25, std::string(kRefused) + "  Press any key")) << row(25);
  EXPECT_EQ(beeps(), 1);
  EXPECT_TRUE(started.empty()) << started;
  EXPECT_EQ(files(), before);
}

INSTANTIATE_TEST_SUITE_P(MenuRows, RefusedChange,
                         ::testing::Values("2",    // add records
                                           "4",    // sort the index (TC-SORT)
                                           "71",   // change the definition (TC-DEF)
                                           "72",   // quick label set-up
                                           "73",   // macro key set-up
                                           "74"),  // recalculate
                         [](const auto& info) { return std::string("Keys") + info.param; });

TEST_F(SessionTest, ThePrintedFormatIsStillThere) {
  mem.hold_elsewhere(kLock);
  con.type("1\r 75");
  run();
  EXPECT_FALSE(on_row(25, kRefused)) << row(25);
  EXPECT_EQ(beeps(), 0);
}

TEST_F(SessionTest, TheBrowserRefusesEditDeleteAndUndelete) {
  mem.hold_elsewhere(kLock);
  const auto before = files();
  con.type("1\r 31");
  con.press(key::CTRL_END);
  con.type("ALL\r");
  for (const char* k : {"E", " ", "D", " ", "U"}) con.type(k);
  run();
  EXPECT_TRUE(on_row(25, kRefused)) << row(25);
  EXPECT_EQ(beeps(), 3);
  // The database is taken up again, as another session's still.
  con.type("31");
  con.press(key::CTRL_END);
  con.type("ALL\rE ");
  run();
  // The record stays on the screen with its commands.
  EXPECT_TRUE(on_row(25, "<E>dit  <D>elete")) << row(25);
  EXPECT_EQ(files(), before);
}

// The other session may be in the middle of changing the definition: its files stay as they are,
// and are not read as if they belonged together.
TEST_F(SessionTest, AChangeUnderWayIsLeftToItsSession) {
  mem.hold_elsewhere(kLock);
  mem.put(converted_header_path("/data/ADDRESS.HDR"), kTestHeader);
  const auto waiting = files();
  con.type("1\r ");
  run();
  EXPECT_TRUE(on_row(25, "ADDRESS is being changed in another session  Press any key")) << row(25);
  con.type(" ");
  run();
  EXPECT_FALSE(menu_shown());
  EXPECT_TRUE(shows(23, 5, "Enter number of database")) << row(23);
  EXPECT_EQ(files(), waiting);
}

TEST_F(SessionTest, ResumedWhileAnotherSessionHasItChangesNothing) {
  open_on_start("ADDRESS");
  mem.hold_elsewhere(kLock);
  con.type("2");
  run();
  EXPECT_EQ(st.lock.access(), Access::Viewer);
  EXPECT_TRUE(on_row(25, kRefused)) << row(25);
}

TEST_F(SessionTest, ResumedAfterATransferKeepsTheLockPassedOn) {
  SessionLock before;  // the program that started this one
  ASSERT_EQ(before.take(fs, "/data/ADDRESS.HDR"), Access::Owner);
  before.pass_on(true);
  open_on_start("ADDRESS");
  con.type("2");
  run();
  EXPECT_EQ(st.lock.access(), Access::Owner);
  EXPECT_FALSE(on_row(25, kRefused)) << row(25);
  EXPECT_EQ(beeps(), 0);
}

TEST_F(SessionTest, EraseAndRenameLeaveAnotherSessionsDatabaseAlone) {
  make_db("ZIP", 1);
  mem.hold_elsewhere(kLock);
  mem.hold_elsewhere("/data/NEW.LCK");  // a name another session is defining
  const auto before = files();
  for (const char* keys : {"1\rY", "1\rother\r", "2\rnew\r"}) {
    SCOPED_TRACE(keys);
    con.tones.clear();
    con.press(std::string(keys).find('Y') != std::string::npos ? key::ALT_E : key::ALT_R);
    con.type(keys);
    run();
    EXPECT_TRUE(on_row(25, "is open in another session: it cannot be changed")) << row(25);
    EXPECT_EQ(beeps(), 1);
    EXPECT_EQ(files(), before);
  }
  EXPECT_TRUE(on_row(25, "NEW is open in another session")) << row(25);
}

}  // namespace
}  // namespace tc
