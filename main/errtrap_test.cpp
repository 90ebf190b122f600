// Every case of TC-MAIN's error trap: message, place to resume and side effects.
#include "main/errtrap.h"

#include <gtest/gtest.h>

#include "tests/fakes/headless_console.h"
#include "tests/fakes/mem_files.h"
#include "ui/keys.h"

namespace tc {
namespace {

// Each test builds a fresh fixture, so flags such as REINDEX and DBOPEN start at their HANDOVER
// defaults, and `closes` counts the calls error_trap makes through `st.close_files`.
class ErrorTrapTest : public ::testing::Test {
 protected:
  ErrorTrapTest() : ui(ho, con, fs) {
    ho.MSGSUFFIX = " - key";
    ho.NOTICECOLOR = 0x4E;
    ho.VALUECOLOR = 0x1E;
    ho.LABELCOLOR = 0x17;
    ho.LINECHAR = 196;
    ho.SHADOWON = false;
    st.close_files = [this] { ++closes; };
  }
  // The key is queued before the call, so the first key the trap waits for is this one. That key
  // decides the ESC-dependent cases.
  Resume trap(int number, Op op, int key) {
    con.press(key);
    return error_trap(ui, st, TcError(number, "test"), op);
  }
  // The message the trap left on a row is wiped when the key is read; find it in the tones and
  // the screen state it leaves instead, or stop the key from arriving.
  std::string shown_on(int row, int number, Op op) {
    con.idle_limit = 1;
    try {
      error_trap(ui, st, TcError(number, "test"), op);
    } catch (const ScriptExhausted&) {
    }
    std::string r = con.row(row);
    // The message line starts with a space and may stand over line characters. Skipping both lets
    // the comparison begin at the message's first letter.
    return r.substr(r.find_first_not_of("─ "), std::string::npos);
  }

  HANDOVER ho;
  HeadlessConsole con;
  MemFileSystem fs;
  Ui ui;
  MainState st;
  int closes = 0;
};

struct MessageCase {
  int number;
  Op op;
  int row;
  // The row is where the case prints: 12 for disk full, 24 or 25 for message lines.
  std::string text;  // as it stands on the row, trailing line characters included
};

class TrapMessageTest : public ErrorTrapTest, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(TrapMessageTest, ShowsItsMessage) {
  const MessageCase& c = GetParam();
  std::string shown = shown_on(c.row, c.number, c.op);
  // Only a prefix is compared, because the rest of the row keeps whatever was drawn there before.
  EXPECT_EQ(shown.substr(0, c.text.size()), c.text);
}

// The expected results follow the case order in error_trap. For example, 71 under SortStateRead
// gives the disk error message rather than the sort reset, and 57 under HeaderRead does the same,
// because the disk-error check comes before the per-operation switch. In the last case, 17 is
// Op::HeaderRead as an int.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrapMessageTest,
    ::testing::Values(
        MessageCase{71, Op::RecordWrite, 25, "Disk not ready or write protected - key"},
        MessageCase{57, Op::HeaderRead, 25, "Disk error has occurred - key"},
        MessageCase{72, Op::Rename, 25, "Disk error has occurred - key"},
        MessageCase{71, Op::SortStateRead, 25, "Disk error has occurred - key"},
        MessageCase{53, Op::SerialOpen, 24, "Error opening COM port - key"},
        MessageCase{76, Op::PathProbe, 24, "Invalid path name - key"},
        MessageCase{25, Op::PrinterOutput, 24, "Printer not ready - key"},
        MessageCase{61, Op::IndexWrite, 12, "Sorry, the disk is full. Can't save - key"},
        MessageCase{61, Op::RecordWrite, 12, "Sorry, the disk is full. Can't save - key"},
        MessageCase{75, Op::HeaderRead, 25, "Error 75 has occurred in line 17 - key"}));

// `key` only matters where the trap reads a key and tests it for ESC; elsewhere the queued key is
// simply left unread.
struct ResumeCase {
  int number;
  Op op;
  int key;
  Resume resume;
};

class TrapResumeTest : public ErrorTrapTest, public ::testing::WithParamInterface<ResumeCase> {};

TEST_P(TrapResumeTest, ResumesAtItsPlace) {
  const ResumeCase& c = GetParam();
  EXPECT_EQ(trap(c.number, c.op, c.key), c.resume);
}

// 57 under Delete resumes at MainMenu, not Continue, because the disk-error case wins over the
// Delete case. 61 under Other reaches the disk-full case and also resumes at MainMenu.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrapResumeTest,
    ::testing::Values(ResumeCase{71, Op::RecordRead, key::ESC, Resume::MainMenu},
                      ResumeCase{71, Op::RecordRead, 'x', Resume::Retry},
                      ResumeCase{70, Op::RecordWrite, 'x', Resume::MainMenu},
                      ResumeCase{57, Op::Delete, 'x', Resume::MainMenu},
                      ResumeCase{53, Op::SerialOpen, 'x', Resume::Continue},
                      ResumeCase{76, Op::PathProbe, 'x', Resume::DataDriveDialog},
                      ResumeCase{25, Op::PrinterOutput, key::ESC, Resume::MainMenu},
                      ResumeCase{25, Op::PrinterOutput, 'x', Resume::Continue},
                      ResumeCase{75, Op::Sound, 'x', Resume::Continue},
                      ResumeCase{58, Op::Rename, 'x', Resume::Continue},
                      ResumeCase{53, Op::Rename, 'x', Resume::Continue},
                      ResumeCase{75, Op::QuickLabelRead, 'x', Resume::Continue},
                      ResumeCase{53, Op::Delete, 'x', Resume::Continue},
                      ResumeCase{70, Op::BeforeDelete, 'x', Resume::DatabaseList},
                      ResumeCase{75, Op::SortStateRead, 'x', Resume::Continue},
                      ResumeCase{6, Op::IndexPointer, 'x', Resume::Continue},
                      ResumeCase{75, Op::MacroFileRead, 'x', Resume::Continue},
                      ResumeCase{61, Op::Other, 'x', Resume::MainMenu},
                      ResumeCase{75, Op::Other, key::ESC, Resume::EndProgram},
                      ResumeCase{75, Op::Other, 'x', Resume::MainMenu}));

// A record failure that is neither not-ready nor disk full only beeps, so the tones are its only
// visible trace. REINDEX is set because the error was not marked as saved.
TEST_F(ErrorTrapTest, RecordFailureMarksTheIndexForSorting) {
  EXPECT_EQ(trap(70, Op::RecordWrite, 'x'), Resume::MainMenu);
  EXPECT_TRUE(ho.REINDEX);
  EXPECT_EQ(con.tones.size(), 2u);
}

// The disk-full path returns before the record case, so REINDEX stays false. The files are closed
// exactly once through the hook.
TEST_F(ErrorTrapTest, DiskFullClosesFilesAndTheDatabase) {
  ho.DBOPEN = true;
  trap(61, Op::RecordWrite, 'x');
  EXPECT_FALSE(ho.DBOPEN);
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(ho.REINDEX);
}

TEST_F(ErrorTrapTest, UnreadableSortStateMeansNeverSorted) {
  ho.LASTSORTFIELD = 3;
  trap(75, Op::SortStateRead, 'x');
  EXPECT_EQ(ho.LASTSORTFIELD, -1);
}

// Only slots 1 to MACROSLOTS are filled and checked. The keys 315 upward are nonzero, so a slot
// that was not cleared would show.
TEST_F(ErrorTrapTest, UnreadableMacroFileClearsAllNineKeys) {
  for (int i = 1; i <= MACROSLOTS; ++i) {
    ho.MACROTEXT[i] = "abc";
    ho.MACROKEY[i] = static_cast<int16_t>(314 + i);
  }
  trap(75, Op::MacroFileRead, 'x');
  for (int i = 1; i <= MACROSLOTS; ++i) {
    EXPECT_EQ(ho.MACROTEXT[i], "");
    EXPECT_EQ(ho.MACROKEY[i], 0);
  }
}

// Before EndProgram, the cursor is moved to row 25, column 1.
TEST_F(ErrorTrapTest, GenericMessageEndsWithTheCursorOnTheLastRow) {
  EXPECT_EQ(trap(75, Op::Other, key::ESC), Resume::EndProgram);
  EXPECT_EQ(con.screen().cursor, (Pos{25, 1}));
}

}  // namespace
}  // namespace tc
