// Tests of tc-query's commands on a small database written for them, and of the real executable.
#include "query/query.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/convert.h"
#include "common/errors.h"
#include "common/header.h"
#include "common/indexfile.h"
#include "common/journal.h"
#include "common/session_lock.h"
#include "report/format_file.h"
#include "tests/fakes/mem_files.h"
#include "tests/fakes/test_records.h"

extern char** environ;

namespace tc {
namespace {

namespace fs = std::filesystem;

// NAME indexed on 3 characters, STATE on 2, QTY on 4; the index lists the records out of their file
// order, entry 5 points to a deleted record and entry 6 is a deleted entry.
class QueryTest : public ::testing::Test {
 protected:
  // Each test gets its own fresh directory, named by process id and test name, so tests in one run
  // and runs side by side never share files; the header, data and index written here are the state
  // every test starts from.
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("tc-query-test-" + std::to_string(getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
    // TOTAL is a formula field (PRICE TIMES QTY) whose stored values in the records below are
    // already computed by hand, e.g. 12.50 × 3 = 37.50 for SMITH, so a reader that recomputes or
    // merely reads it sees the same numbers.
    ft = make_field_table({{"NAME", TYPE_C, 12, 3},
                           {"STATE", TYPE_C, 2, 2},
                           {"PRICE", TYPE_N, 8, 0, 2},
                           {"QTY", TYPE_N, 4, 4},
                           {"TOTAL", TYPE_F, 10, 0, 2, "PRICE TIMES QTY"},
                           {"BDATE", TYPE_D, 8, 0, 0, "  /  /  "}});
    // JONES has no date.
    const std::vector<std::string> records = {"SMITH       NY   12.50   3     37.5001/15/65\r",
                                              "Smythe      CA    5.00  30    150.0007/04/76\r",
                                              "JONES       NY  100.00   2    200.00        \r",
                                              "~MITH       CA    1.00   1      1.0003/03/60\r",
                                              "SMITHERS    TX   20.00  10    200.0012/31/69\r",
                                              "BROWN       CA    1.00   1      1.0005/05/80\r"};
    // Every record is the same length, ending in CR; record 4 begins with "~", so every command
    // treats it as deleted.
    std::string data;
    for (const std::string& r : records) data += r;
    // The end marker is a backslash padded with spaces to exactly one record's length (records[0]
    // includes its CR, so size − 1 spaces plus the backslash fills it).
    data += "\\" + std::string(records[0].size() - 1, ' ');
    std::string index;
    // Entries go in key order JON, SMI, SMI, Smy (upper case sorts before lower), which is why
    // results list 3, 1, 5, 2; entry 5 points to deleted record 4, and the negative −6 is the
    // deleted entry, so BROWN (record 6, CA) is reachable by no search.
    for (int n : {3, 1, 5, 2, 4, -6})
      index += build_key(ft, records[static_cast<size_t>(std::abs(n) - 1)]) +
               encode_pointer(static_cast<float>(n), ft.IDXPTRSIZE);
    // The index is written in lower case beside upper-case header and data names, so every command
    // must find its files without regard to case.
    write_header(host_files(), (dir / "SHOP.HDR").string(), ft);
    write_file_atomic(host_files(), (dir / "SHOP.DTA").string(), data, "test");
    write_file_atomic(host_files(), (dir / "shop.idx").string(), index, "test");
  }
  // Removing the whole directory also clears files a command created, such as SHOP.REJ or a
  // journal.
  void TearDown() override { fs::remove_all(dir); }

  // The database is named in lower case on purpose; DateTime{} gives a fixed clock, so no case
  // depends on today's date.
  QueryOutcome find(const std::string& criteria, std::string& out, const FindOptions& o = {}) {
    return query_find(
        host_files(), dir.string(), "shop", criteria, DateTime{},
        [&](std::string_view s) { out += s; }, o);
  }

  // The database's files by name, as bytes.
  std::map<std::string, std::string> files() const {
    // A snapshot of every file in the directory, compared before and after a command to prove it
    // wrote nothing.
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
      out[e.path().filename().string()] = read_whole_file(host_files(), e.path().string(), "test");
    return out;
  }

  // NAME shortened from 12 to 8 characters: every field after it moves.
  FIELDTABLE shorter_names() const {
    // FLEN is indexed from 1 (slot 1 is NAME); derive_field_values recomputes what follows from
    // the lengths so the table stays self-consistent after the change.
    FIELDTABLE n = ft;
    n.FLEN[1] = 8;
    derive_field_values(n);
    return n;
  }
  // Slot 0 is skipped so the list holds exactly NFIELDS lengths in field order, as
  // convert_database takes them.
  std::vector<int16_t> old_lengths() const {
    return {ft.FLEN.begin() + 1, ft.FLEN.begin() + 1 + ft.NFIELDS};
  }
  std::string hdr() const { return (dir / "SHOP.HDR").string(); }
  std::string dta() const { return (dir / "SHOP.DTA").string(); }

  fs::path dir;
  FIELDTABLE ft;
};

// Every expected list follows the index order 3, 1, 5, 2, never file order; plain = and IS match
// SMITHERS as well as SMITH, while EXACTLY needs the whole value with its case, so "SMYTHE" finds
// nothing.
TEST_F(QueryTest, FindListsMatchesInIndexOrder) {
  struct Case {
    const char* criteria;
    const char* lines;
  };
  // "STATE = CA" finds only 2 because BROWN's entry is deleted; "PRICE TIMES QTY > 100" finds
  // JONES (200), SMITHERS (200) and Smythe (150); JONES, with a blank date, is neither BEFORE nor
  // AFTER any date.
  const Case cases[] = {
      {"NAME = SMITH", "1\n5\n"},
      {"name is smith", "1\n5\n"},
      {"NAME = \"SMI..\"", "1\n5\n"},
      {"NAME = EXACTLY \"SMITHERS\"", "5\n"},
      {"NAME = EXACTLY \"Smythe\"", "2\n"},
      {"NAME = EXACTLY \"SMYTHE\"", ""},
      {"NAME SOUNDS LIKE SMITH", "1\n5\n2\n"},
      {"NAME SOUNDS LIKE SMITH AND STATE IS NOT NY", "5\n2\n"},
      {"PRICE TIMES QTY > 100", "3\n5\n2\n"},
      {"QTY = 30", "2\n"},
      {"QTY = 30.0", "2\n"},  // the key holds "  30": a number is judged on its value
      {"TOTAL >= 200", "3\n5\n"},
      {"STATE = CA", "2\n"},
      {"NAME CONTAINS ITH", "1\n5\n"},
      {"ALL", "3\n1\n5\n2\n"},
      {"all", "3\n1\n5\n2\n"},
      {"NAME = NOBODY", ""},
      {"# = 2", "2\n"},
      {"RECORD NUMBER = 2", "2\n"},
      {"F0 = 5", "5\n"},
      {"2 = #", "2\n"},
      {"# = 4", ""},  // a deleted record
      {"# = 2 OR # = 3", "3\n2\n"},
      {"BDATE BEFORE 01/01/70", "1\n5\n"},
      {"BDATE AFTER 07/03/76", "2\n"},
      {"NAME IS SMITH OR BDATE BEFORE 01/01/70", "1\n5\n"},
      {"NAME IS JONES OR BDATE AFTER 07/03/76", "3\n2\n"},
  };
  // One walker, and the index cut into parts of one to three entries walked side by side.
  const FindOptions ways[] = {{1, 65536}, {3, 1}, {6, 1}};
  // Each case must give the same lines whether one thread walks the index or several walk parts of
  // it, so the parts' results must be joined back in index order.
  for (const FindOptions& o : ways) {
    for (const Case& c : cases) {
      std::string out;
      const QueryOutcome r = find(c.criteria, out, o);
      EXPECT_EQ(r.status, QUERY_OK) << c.criteria << ": " << r.message;
      EXPECT_EQ(out, c.lines) << c.criteria << " with " << o.threads << " threads";
    }
  }
}

// A bare field or arithmetic yields no true/false, a format word is not allowed in criteria, and
// an incomplete date is not a valid formula; each must be refused with nothing emitted.
TEST_F(QueryTest, FindRefusesWhatIsNoCriteria) {
  struct Case {
    const char* criteria;
    const char* message;
  };
  const Case cases[] = {
      {"NAME", "Search criteria are unclear. Must be a comparison or number."},
      {"PRICE + 1", "Search criteria are unclear. Must be a comparison or number."},
      {"PRICE WITH DOLLAR SIGN > 1", " is not permitted here."},
      {"BDATE BEFORE 01/01", "The formula is not valid."},
  };
  for (const Case& c : cases) {
    std::string out;
    const QueryOutcome r = find(c.criteria, out);
    EXPECT_EQ(r.status, QUERY_REFUSED) << c.criteria;
    // Messages are matched as substrings, so only their stable part is pinned.
    EXPECT_NE(r.message.find(c.message), std::string::npos) << c.criteria << ": " << r.message;
    EXPECT_EQ(out, "") << c.criteria;
  }
}

// With field 5 (TOTAL, ten wide, two decimals) 5.00 × 30 is stored as "    150.00", four spaces
// and six characters; without a field the raw 12.50 × 3 prints as "37.5".
TEST_F(QueryTest, EvalGivesRawAndFieldResults) {
  struct Case {
    int64_t recno;
    const char* formula;
    int field;
    int status;
    const char* out;
  };
  // Record 9 lies past the six records, so it reads as blank and PRICE gives 0; field 1 is NAME,
  // type C, which is neither F nor T and so fails; the message is empty exactly when the status is
  // QUERY_OK.
  const Case cases[] = {
      {1, "PRICE TIMES QTY", 0, QUERY_OK, "37.5"},
      {2, "PRICE TIMES QTY", 5, QUERY_OK, "    150.00"},
      {1, "PRICE TIMES QTY WITH 2 DECIMAL PLACES", 0, QUERY_OK, "37.50"},
      {3, "NAME + STATE", 0, QUERY_OK, "JONESNY"},
      {1, "RECORD NUMBER + 1", 0, QUERY_OK, "2"},
      {1, "PRICE / 0", 5, QUERY_OK, "ERROR"},
      {1, "QTY > 2", 0, QUERY_OK, "True"},
      {9, "PRICE", 0, QUERY_OK, "0"},
      {1, "PRICE TIMES", 0, QUERY_REFUSED, ""},
      {1, "PRICE", 1, QUERY_FAILED, ""},
  };
  for (const Case& c : cases) {
    std::string out;
    const QueryOutcome r = query_eval(host_files(), dir.string(), "SHOP", c.recno, c.formula,
                                      c.field, DateTime{}, out);
    EXPECT_EQ(r.status, c.status) << c.formula << ": " << r.message;
    EXPECT_EQ(out, c.out) << c.formula;
    EXPECT_EQ(r.message.empty(), c.status == QUERY_OK) << c.formula;
  }
}

// find needs the index, so removing it turns an OK search into a failure; eval on a database with
// no header fails as well.
TEST_F(QueryTest, MissingDatabaseFails) {
  std::string out;
  EXPECT_EQ(find("ALL", out).status, QUERY_OK);
  fs::remove(dir / "shop.idx");
  EXPECT_EQ(find("ALL", out).status, QUERY_FAILED);
  EXPECT_EQ(query_eval(host_files(), dir.string(), "NONE", 1, "1", 0, DateTime{}, out).status,
            QUERY_FAILED);
}

// A definition change cut short at each of its file operations in turn: while anything of it is
// left, both commands refuse and leave the files as they are; otherwise they read whichever whole
// definition is in place.
TEST_F(QueryTest, AnUnfinishedDefinitionChangeIsRefusedAndLeftAlone) {
  // The untouched files, rewritten before each attempt so every cut starts from the same bytes.
  const std::map<std::string, std::string> original = files();
  const FIELDTABLE shorter = shorter_names();
  int refused = 0;
  bool finished = false;
  // n counts which file operation is made to fail; the loop ends on the first n at which
  // conversion completes without reaching a failure, so every earlier cut point has been tried.
  for (int n = 1; !finished; ++n) {
    SCOPED_TRACE("cut at operation " + std::to_string(n));
    for (const auto& [name, bytes] : original)
      write_file_atomic(host_files(), (dir / name).string(), bytes, "test");
    // Temporary files a previous cut left behind are removed so they cannot leak into the next
    // attempt.
    for (const auto& e : fs::directory_iterator(dir))
      if (!original.contains(e.path().filename().string())) fs::remove(e.path());
    FaultyFiles cut(host_files());
    // From operation n on, every operation fails with a device error, so convert_database throws a
    // TcError partway through.
    cut.fail_from(n, ERR_DEVICE_IO);
    try {
      convert_database(cut, dta(), hdr(), old_lengths(), shorter, 6);
      finished = true;
    } catch (const TcError&) {
    }
    const std::map<std::string, std::string> left = files();
    // Read with the unfailing files, this decides which of the two outcomes the readers must show.
    const bool unfinished = unfinished_change(host_files(), dta(), hdr()) != UnfinishedChange::None;
    std::string out, found;
    const QueryOutcome eval =
        query_eval(host_files(), dir.string(), "shop", 2, "QTY", 0, DateTime{}, out);
    const QueryOutcome search = find("STATE = CA", found);
    // Reading must never complete or roll back the change; only tc-main may settle it.
    EXPECT_EQ(files(), left) << "a reader settled the change";
    if (unfinished) {
      ++refused;
      for (const QueryOutcome& r : {eval, search}) {
        EXPECT_EQ(r.status, QUERY_FAILED);
        EXPECT_NE(r.message.find("unfinished definition change"), std::string::npos) << r.message;
      }
      EXPECT_EQ(out + found, "");
    } else {
      // QTY is untouched by the change, so record 2 reads 30 under either definition, and the CA
      // search still finds only record 2.
      EXPECT_EQ(eval.status, QUERY_OK) << eval.message;
      EXPECT_EQ(out, "30");
      EXPECT_EQ(found, "2\n");
    }
  }
  // Proves at least one cut left a change unfinished, so the refusal branch was actually
  // exercised.
  EXPECT_GT(refused, 0);
}

// Runs the real executable and returns its exit status, with its standard output in out.
// Standard error goes to err when given, else nowhere.
int run_query(const std::vector<std::string>& args, std::string& out, std::string* err = nullptr) {
  // The pipe for the child's standard output; the one for standard error is made only when the
  // caller asked for it.
  int fds[2];
  if (pipe(fds) != 0) return -1;
  int efds[2] = {-1, -1};
  if (err && pipe(efds) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // In the child the write end becomes standard output and the read end is closed, so only the
  // parent holds a reader.
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  if (err) {
    posix_spawn_file_actions_adddup2(&actions, efds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, efds[0]);
  } else {
    // Without a pipe, standard error goes to /dev/null so the test output stays clean.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }
  // TC_QUERY_EXE is the executable's path as given to the build; the strings in all must outlive
  // posix_spawn because argv points into them.
  std::vector<std::string> all = {TC_QUERY_EXE};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, TC_QUERY_EXE, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent closes its write ends before reading; otherwise read would never see end of file
  // and the loop below would block after the child exits.
  close(fds[1]);
  if (err) close(efds[1]);
  if (rc != 0) {
    close(fds[0]);
    if (err) close(efds[0]);
    return -1;
  }
  char buf[4096];
  ssize_t n = 0;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  if (err) {
    while ((n = read(efds[0], buf, sizeof buf)) > 0) err->append(buf, static_cast<size_t>(n));
    close(efds[0]);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal gives −1, which matches no expected status.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Exit codes 0, 1 and 2 follow QUERY_OK, QUERY_REFUSED and QUERY_FAILED; eval's result is printed
// followed by a newline.
TEST_F(QueryTest, ExecutableReportsThroughOutputAndStatus) {
  std::string out;
  EXPECT_EQ(run_query({"find", dir.string(), "shop", "NAME = SMITH"}, out), 0);
  EXPECT_EQ(out, "1\n5\n");
  out.clear();
  EXPECT_EQ(run_query({"eval", dir.string(), "shop", "2", "PRICE TIMES QTY", "--field", "5"}, out),
            0);
  EXPECT_EQ(out, "    150.00\n");
  out.clear();
  EXPECT_EQ(run_query({"eval", dir.string(), "shop", "1", "PRICE TIMES"}, out), 1);
  EXPECT_EQ(run_query({"find", (dir / "missing").string(), "shop", "ALL"}, out), 2);
  EXPECT_EQ(out, "");
}

// The converted records in place, the new header still under its temporary name.
TEST_F(QueryTest, ExecutableRefusesConvertedDataBesideTheOldHeader) {
  // Convert, move the new header aside under its temporary name and put the old header back:
  // converted data beside a header that no longer describes it.
  const std::string old_header = read_whole_file(host_files(), hdr(), "test");
  convert_database(host_files(), dta(), hdr(), old_lengths(), shorter_names(), 6);
  fs::rename(hdr(), converted_header_path(hdr()));
  write_file_atomic(host_files(), hdr(), old_header, "test");
  const std::map<std::string, std::string> left = files();
  const std::vector<std::vector<std::string>> commands = {
      {"eval", dir.string(), "SHOP", "2", "NAME"}, {"find", dir.string(), "SHOP", "STATE = NY"}};
  for (const auto& args : commands) {
    std::string out, err;
    EXPECT_EQ(run_query(args, out, &err), 2) << args[0];
    EXPECT_EQ(out, "") << args[0];
    // The exact single line on standard error, naming the database as given on the command line.
    EXPECT_EQ(err, "tc-query: database SHOP in " + dir.string() +
                       " has an unfinished definition change: open it in tc-main to settle it\n");
  }
  // Neither command may write or settle anything, so the directory stays byte for byte as the
  // setup left it.
  EXPECT_EQ(files(), left);
}

// Entries that leave records out, or point past them, would give a wrong list as if whole.
TEST_F(QueryTest, AnIndexThatDoesNotFitTheRecordsFailsInOneLine) {
  const std::string whole = read_whole_file(host_files(), (dir / "shop.idx").string(), "test");
  // Six entries of equal length, so this is one entry's length.
  const size_t len = whole.size() / 6;
  std::string beyond = whole;
  // The second entry's last two bytes are overwritten with a pointer to record 60, past the six
  // records.
  beyond.replace(len + len - 2, 2, encode_pointer(60, SMALLPTRSIZE));
  // First the index cut to five entries, so record 6 has no entry at all, then the index whose
  // pointer runs past the data.
  for (const std::string& index : {whole.substr(0, 5 * len), beyond}) {
    write_file_atomic(host_files(), (dir / "shop.idx").string(), index, "test");
    std::string out;
    const QueryOutcome r = find("ALL", out);
    EXPECT_EQ(r.status, QUERY_FAILED);
    EXPECT_NE(r.message.find("the index does not match the data file"), std::string::npos)
        << r.message;
    EXPECT_EQ(out, "");
    std::string said;
    EXPECT_EQ(run_query({"find", dir.string(), "shop", "ALL"}, out, &said), 2);
    EXPECT_EQ(out, "");
    // The executable prints exactly the in-process message after its prefix, on one line.
    EXPECT_EQ(said, "tc-query: " + r.message + "\n");
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1);
  }
}

TEST_F(QueryTest, ExportWritesTheLiveRecordsInIndexOrder) {
  std::string out;
  // Field names are matched without regard to case and written in upper case; the output has CRLF
  // line ends, and JONES's blank date becomes an empty value.
  EXPECT_EQ(run_query({"export", dir.string(), "shop", "--fields", "name,BDATE,total",
                       "--iso-dates", "--plain-numbers"},
                      out),
            0);
  // Index order gives JONES, SMITH, SMITHERS, Smythe; deleted record 4 and BROWN, whose entry is
  // deleted, are absent.
  EXPECT_EQ(out,
            "NAME,BDATE,TOTAL\r\nJONES,,200.00\r\nSMITH,1965-01-15,37.50\r\n"
            "SMITHERS,1969-12-31,200.00\r\nSmythe,1976-07-04,150.00\r\n");
  out.clear();
  EXPECT_EQ(run_query({"export", dir.string(), "shop", "--format", "tab", "--no-header", "--fields",
                       "NAME", "--where", "STATE = NY"},
                      out),
            0);
  // With one field there is no tab in the output; the NY records come out in index order, 3 then
  // 1.
  EXPECT_EQ(out, "JONES\r\nSMITH\r\n");
}

TEST_F(QueryTest, ExportToAFileAndItsExitStatuses) {
  std::string out;
  const std::string db = (dir / "out.db").string();
  EXPECT_EQ(run_query({"export", dir.string(), "shop", "--format", "sqlite", "-o", db}, out), 0);
  // The first sixteen bytes of an SQLite database file are its standard header text ending in a
  // NUL.
  EXPECT_EQ(read_whole_file(host_files(), db, "test").substr(0, 16),
            std::string("SQLite format 3\0", 16));
  // Nothing matched: nothing written, not even over an earlier file.
  EXPECT_EQ(run_query({"export", dir.string(), "shop", "--where", "STATE = ZZ", "-o", db}, out), 1);
  EXPECT_EQ(read_whole_file(host_files(), db, "test").substr(0, 6), "SQLite");
  EXPECT_EQ(out, "");
  // Each is refused with status 2: a missing name, an unknown format or encoding, SQLite with no
  // output file, an unknown field, unclear criteria, a missing directory, and import with no
  // arguments.
  const std::vector<std::vector<std::string>> wrong = {
      {"export", dir.string()},
      {"export", dir.string(), "shop", "--format", "xml"},
      {"export", dir.string(), "shop", "--encoding", "latin1"},
      {"export", dir.string(), "shop", "--format", "sqlite"},
      {"export", dir.string(), "shop", "--fields", "NAME,NOPE"},
      {"export", dir.string(), "shop", "--where", "NAME ="},
      {"export", (dir / "missing").string(), "shop"},
      {"import"},
  };
  for (const auto& args : wrong) {
    std::string err;
    // args.back() merely labels the failing case in the test output.
    EXPECT_EQ(run_query(args, out, &err), 2) << args.back();
    EXPECT_EQ(out, "") << args.back();
    EXPECT_EQ(err.rfind("tc-query: ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  }
}

// A saved format printed in the break's order, as a disk file gets it.
TEST_F(QueryTest, ReportPrintsASavedFormat) {
  // Grouping by STATE in Breaks order gives CA, NY, TX, each followed by its count and PRICE sum;
  // the grand sum 137.50 is 5.00 + 112.50 + 20.00, with record 4 and BROWN left out.
  ReportFormat f;
  f.title = {"Stock", "", ""};
  f.columns = {{"NAME", {}, 0, TotalKind::None}, {"PRICE", {}, 0, TotalKind::Sum}};
  f.breaks = {{"STATE", false}};
  f.order = ReportOrder::Breaks;
  f.page = {0, 80, 0, false, false};
  save_report_format(host_files(), (dir / "SALES.RPT").string(), f);
  const std::string expected =
      "        Stock\r\n\r\nNAME            PRICE\r\n------------ --------\r\n"
      "STATE: CA\r\nSmythe           5.00\r\n             --------\r\nSTATE CA: 1 record\r\n"
      "Sum              5.00\r\n\r\n"
      "STATE: NY\r\nJONES          100.00\r\nSMITH           12.50\r\n             --------\r\n"
      "STATE NY: 2 records\r\nSum            112.50\r\n\r\n"
      "STATE: TX\r\nSMITHERS        20.00\r\n             --------\r\nSTATE TX: 1 record\r\n"
      "Sum             20.00\r\n\r\n"
      "             --------\r\nAll records: 4 records\r\nSum            137.50\r\n";
  std::string out, err;
  // The format is named in lower case and found as SALES.RPT.
  EXPECT_EQ(run_query({"report", dir.string(), "shop", "sales"}, out, &err), 0) << err;
  EXPECT_EQ(out, expected);
  out.clear();
  const std::string file = (dir / "sales.txt").string();
  EXPECT_EQ(run_query({"report", dir.string(), "shop", "SALES", "-o", file}, out), 0);
  EXPECT_EQ(out, "");
  EXPECT_EQ(read_whole_file(host_files(), file, "test"), expected);
  // Nothing selected: exit 1, and an earlier file stays whole.
  f.criteria = "STATE = ZZ";
  save_report_format(host_files(), (dir / "SALES.RPT").string(), f);
  EXPECT_EQ(run_query({"report", dir.string(), "shop", "sales", "-o", file}, out), 1);
  EXPECT_EQ(read_whole_file(host_files(), file, "test"), expected);
  EXPECT_EQ(out, "");
}

TEST_F(QueryTest, ReportRefusesInOneLine) {
  write_file_atomic(host_files(), (dir / "BAD.RPT").string(), "not a report format\r\n", "test");
  ReportFormat f;
  f.columns = {{"NAME", {}, 0, TotalKind::None}};
  f.breaks = {{"NOPE", false}};
  save_report_format(host_files(), (dir / "NOBREAK.RPT").string(), f);
  // Refused: no format named, a missing format, a file that is not a format, a break on an unknown
  // field, and a missing database directory.
  const std::vector<std::vector<std::string>> wrong = {
      {"report", dir.string(), "shop"},
      {"report", dir.string(), "shop", "missing"},
      {"report", dir.string(), "shop", "bad"},
      {"report", dir.string(), "shop", "nobreak"},
      {"report", (dir / "missing").string(), "shop", "bad"},
  };
  for (const auto& args : wrong) {
    std::string out, err;
    EXPECT_EQ(run_query(args, out, &err), 2) << args.back();
    EXPECT_EQ(out, "") << args.back();
    EXPECT_EQ(err.rfind("tc-query: ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  }
  std::string out;
  // Help for the subcommand goes to standard output with status 0.
  EXPECT_EQ(run_query({"report", "--help"}, out), 0);
  EXPECT_NE(out.find("--output"), std::string::npos);
}

TEST_F(QueryTest, HelpDescribesEachSubcommand) {
  std::string out;
  EXPECT_EQ(run_query({"--help"}, out), 0);
  for (const char* word : {"eval", "find", "export", "import", "report"})
    EXPECT_NE(out.find(word), std::string::npos) << word;
  out.clear();
  EXPECT_EQ(run_query({"export", "--help"}, out), 0);
  for (const char* word : {"--format", "--output", "--fields", "--no-header", "--encoding",
                           "--iso-dates", "--plain-numbers", "--where"})
    EXPECT_NE(out.find(word), std::string::npos) << word;
  out.clear();
  EXPECT_EQ(run_query({"import", "--help"}, out), 0);
  for (const char* word : {"--format", "--layout", "--delimiter", "--no-header", "--encoding",
                           "--decimal-comma", "--day-month", "--map", "--dry-run"})
    EXPECT_NE(out.find(word), std::string::npos) << word;
}

// The import's command line on a source file beside the database.
class ImportCli : public QueryTest {
 protected:
  // The snapshot is taken after the database is written, so restore() can return to it between
  // cases.
  void SetUp() override {
    QueryTest::SetUp();
    original = files();
  }
  // Writes the source and runs `import DIR SHOP SOURCE args...`.
  int import(const std::string& source, const std::vector<std::string>& args, std::string& out,
             std::string& err, const std::string& file = "in.txt") {
    // Sources live in the temporary directory beside the database's, not in it, so restore() never
    // deletes them and files() never lists them; TearDown removes them.
    const std::string path =
        (fs::temp_directory_path() / (dir.filename().string() + file)).string();
    sources.push_back(path);
    write_file_atomic(host_files(), path, source, "test");
    std::vector<std::string> all = {"import", dir.string(), "SHOP", path};
    all.insert(all.end(), args.begin(), args.end());
    return run_query(all, out, &err);
  }
  // Record n as export writes it: NAME,PRICE,QTY,TOTAL with plain numbers.
  std::string exported(int n) {
    std::string out;
    run_query({"export", dir.string(), "shop", "--where", "# = " + std::to_string(n), "--fields",
               "NAME,PRICE,QTY,TOTAL", "--no-header", "--plain-numbers"},
              out);
    return out;
  }
  void restore() {
    // Files the run created, such as SHOP.REJ or the journal, are removed first, then the
    // originals rewritten, so each case starts from identical bytes.
    for (const auto& e : fs::directory_iterator(dir))
      if (!original.contains(e.path().filename().string())) fs::remove_all(e.path());
    for (const auto& [name, bytes] : original)
      write_file_atomic(host_files(), (dir / name).string(), bytes, "test");
  }
  void TearDown() override {
    // Sources are removed before the base class removes the database directory.
    for (const std::string& p : sources) fs::remove(p);
    QueryTest::TearDown();
  }
  std::map<std::string, std::string> original;
  std::vector<std::string> sources;
};

// Dry runs and refused runs leave every file as it was, byte for byte.
TEST_F(ImportCli, ExitStatusesAndADryRunThatWritesNothing) {
  const struct {
    const char* name;
    std::string source;
    std::vector<std::string> args;
    int status;
    const char* said;  // in standard output, or in the one line of standard error for status 2
  } cases[] = {
      {"dry run",
       "NAME,QTY\r\n\xC5\x81ODZ,2\r\nBAKER,x\r\n",
       {"--dry-run"},
       0,
       "1 record would be added, 1 refused, 1 value changed: 1 character transliterated\n"
       "line 3: field QTY: not a number"},
      // No name matches: by position, then changed.
      {"mapped by --map",
       "A;B\r\n2;ADAMS\r\n",
       {"--dry-run", "--map", "QTY=a", "--map", "NAME=2", "--map", "STATE="},
       0,
       "mapping: NAME=B STATE=- PRICE=- QTY=A TOTAL=- BDATE=-\n"
       "dry run, nothing written: 1 record would be added"},
      {"every row refused", "NAME\r\n~ADAMS\r\n", {}, 1, "0 records added, 1 refused"},
      {"empty source", "", {}, 1, "0 records added, 0 refused"},
      {"day/month dates",
       "NAME,BDATE\r\nADAMS,31/12/1999\r\n",
       {"--dry-run", "--day-month"},
       0,
       "1 record would be added"},
      {"month/day dates",
       "NAME,BDATE\r\nADAMS,31/12/1999\r\n",
       {"--dry-run"},
       1,
       "field BDATE: not a real date"},
      {"no such field", "NAME\r\nA\r\n", {"--map", "COLOUR=1"}, 2, "no field COLOUR"},
      {"no such column", "NAME\r\nA\r\n", {"--map", "NAME=9"}, 2, "no column 9"},
      {"a computed field", "NAME\r\nA\r\n", {"--map", "TOTAL=1"}, 2, "TOTAL is computed"},
      {"two-character delimiter", "NAME\r\nA\r\n", {"--delimiter", "ab"}, 2, "one character"},
      {"fixed without a layout", "A\r\n", {"--format", "fixed"}, 2, ""},
      {"unknown format", "A\r\n", {"--format", "xml"}, 2, ""},
      {"unknown encoding", "A\r\n", {"--encoding", "latin1"}, 2, ""},
  };
  // Dates read as 31/12/1999 are valid only with --day-month; read month first, the only row is
  // refused and the status is 1.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out, err;
    EXPECT_EQ(import(c.source, c.args, out, err), c.status) << err;
    if (c.status == 2) {
      EXPECT_EQ(out, "");
      EXPECT_EQ(err.rfind("tc-query: ", 0), 0u) << err;
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
      EXPECT_NE(err.find(c.said), std::string::npos) << err;
    } else {
      EXPECT_NE(out.find(c.said), std::string::npos) << out;
    }
    // Only a run that is neither a dry run nor status 2 may have written something, so every other
    // case must leave the files unchanged.
    const bool wrote =
        c.status != 2 && std::find(c.args.begin(), c.args.end(), "--dry-run") == c.args.end();
    if (!wrote) {
      EXPECT_EQ(files(), original);
    }
    restore();
  }
}

// The same rows from each kind of source, two appended as records 7 and 8 behind the index's
// last entry with the formula computed, the one that does not fit listed and kept in SHOP.REJ.
TEST_F(ImportCli, ARunAppendsTheRecordsFromEachKindOfSource) {
  // Fields paired by name, in another order.
  const FIELDTABLE other =
      make_field_table({{"QTY", TYPE_N, 4}, {"NAME", TYPE_C, 24}, {"PRICE", TYPE_N, 8, 0, 2}});
  // OTHER's fields come in another order and lack STATE, TOTAL and BDATE; fields are paired by
  // name.
  write_header(host_files(), (dir / "OTHER.HDR").string(), other);
  write_file_atomic(host_files(), (dir / "OTHER.DTA").string(),
                    record_bytes(other, {"   2", "ADAMS", "    3.50"}) +
                        record_bytes(other, {"   1", "A NAME TOO LONG TO FIT", "    1.00"}) +
                        record_bytes(other, {"  10", "BAKER", "   20.00"}) + end_marker(other),
                    "test");
  // The snapshot includes OTHER so restore() keeps it between cases.
  original = files();
  // The long name is 22 characters and NAME holds 12, so this row is refused in every source.
  const std::string too_long = "field NAME: 22 characters, the field holds 12\n";
  const struct {
    const char* name;
    std::string source;
    std::vector<std::string> args;
    const char* file;  // empty: the other database
    std::string err;
  } cases[] = {
      {"csv",
       "name,price,qty\r\nADAMS,3.50,2\r\nA NAME TOO LONG TO FIT,1,1\r\nBAKER,20,10\r\n",
       {},
       "in.csv",
       "line 3: " + too_long},
      {"tab, guessed",
       "NAME\tPRICE\tQTY\nADAMS\t3.50\t2\nA NAME TOO LONG TO FIT\t1\t1\nBAKER\t20\t10\n",
       {},
       "in.txt",
       "line 3: " + too_long},
      {"jsonl",
       "{\"NAME\":\"ADAMS\",\"PRICE\":3.5,\"QTY\":2}\n{\"NAME\":\"A NAME TOO LONG TO FIT\"}\n"
       "{\"NAME\":\"BAKER\",\"PRICE\":20,\"QTY\":10}\n",
       {},
       "in.jsonl",
       "line 2: " + too_long},
      {"another database", "", {"--format", "database"}, "", "line 2: " + too_long},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out, err;
    int status = 0;
    // The other database is named by its header path in lower case, so it too is found without
    // regard to case.
    if (std::string(c.file).empty()) {
      std::vector<std::string> all = {"import", dir.string(), "SHOP", (dir / "other.hdr").string()};
      all.insert(all.end(), c.args.begin(), c.args.end());
      status = run_query(all, out, &err);
    } else {
      status = import(c.source, c.args, out, err, c.file);
    }
    ASSERT_EQ(status, 0) << err;
    const std::string rej = (dir / "SHOP.REJ").string();
    EXPECT_EQ(out,
              "SHOP: 2 records added, 1 refused, 0 values changed; refused rows in " + rej + "\n");
    EXPECT_EQ(err, c.err);
    // Records 7 and 8 follow the six existing ones; TOTAL is computed on import: 3.50 × 2 = 7.00
    // and 20 × 10 = 200.00.
    EXPECT_EQ(exported(7), "ADAMS,3.50,2,7.00\r\n");
    EXPECT_EQ(exported(8), "BAKER,20.00,10,200.00\r\n");
    std::string found;
    EXPECT_EQ(run_query({"find", dir.string(), "shop", "ALL"}, found), 0);
    // The new entries follow the index's last entry rather than their key order, since ADAMS would
    // otherwise come first.
    EXPECT_EQ(found, "3\n1\n5\n2\n7\n8\n");
    const std::string rejects = read_whole_file(host_files(), rej, "test");
    EXPECT_EQ(rejects.rfind("LINE,REASON,ORIGINAL\r\n", 0), 0u) << rejects;
    // The refusal printed on standard error, without its newline, is also recorded in SHOP.REJ.
    EXPECT_NE(rejects.find(c.err.substr(0, c.err.size() - 1)), std::string::npos) << rejects;
    // After a successful run the journal is left marked complete.
    EXPECT_EQ(read_journal(host_files(), (dir / "SHOP.UND").string()).journal.state,
              JournalState::complete);
    // Restoring makes every kind of source append as records 7 and 8.
    restore();
  }
}

TEST_F(ImportCli, RefusedWhileAnotherSessionHoldsTheDatabase) {
  SessionLock other;
  // Held in this process, the lock makes the database look open in another session to the
  // executable.
  ASSERT_EQ(other.take(host_files(), hdr()), Access::Owner);
  std::string out, err;
  EXPECT_EQ(import("NAME\r\nADAMS\r\n", {}, out, err), 2);
  EXPECT_EQ(err, "tc-query: SHOP is open in another session: nothing imported\n");
  other.release();
  // A refused import writes nothing, and releasing the lock leaves no file behind.
  EXPECT_EQ(files(), original);
}

// A run cut short left a record behind the old end and a running journal: it is put back before
// the new rows are appended.
TEST_F(ImportCli, AnInterruptedImportIsPutBackFirst) {
  const ImportPaths p{(dir / "SHOP.UND").string(), dta(), (dir / "shop.idx").string()};
  // The journal records an import that started when the data held six records, with the record and
  // index entry lengths it needs to undo it.
  write_import_journal(host_files(), p, 6, ft.RECLEN, ft.IDXENTRYLEN);
  std::string data = original.at("SHOP.DTA");
  // The end marker is one record long, so inserting at size − RECLEN puts HALF just before it, as
  // a run cut short would leave it.
  data.insert(data.size() - static_cast<size_t>(ft.RECLEN),
              "HALF        NY    1.00   1      1.0001/01/60\r");
  write_file_atomic(host_files(), dta(), data, "test");
  std::string out, err;
  EXPECT_EQ(import("NAME,PRICE,QTY\r\nADAMS,3.50,2\r\n", {}, out, err), 0);
  EXPECT_EQ(err, "tc-query: an interrupted import into SHOP was undone\n");
  // ADAMS becomes record 7, not 8, so HALF was removed before the append.
  EXPECT_EQ(exported(7), "ADAMS,3.50,2,7.00\r\n");
  // The data grows by exactly one record over the original.
  EXPECT_EQ(fs::file_size(dta()), original.at("SHOP.DTA").size() + static_cast<size_t>(ft.RECLEN));
}

// Duplicates in SHOP (records 1 SMITH NY, 2 Smythe CA, 3 JONES NY, 5 SMITHERS TX live, in the
// index order 3, 1, 5, 2), and against OTHER beside it: "smith" in NY, "Jones" in CA, and Zoë
// (code page 437) and ZOE in NY.
class DupsCli : public QueryTest {
 protected:
  // OTHER's field names are in mixed case and its entries are written in record order.
  void SetUp() override {
    QueryTest::SetUp();
    const FIELDTABLE other = make_field_table({{"state", TYPE_C, 2}, {"Name", TYPE_C, 10}});
    std::string data = record_bytes(other, {"NY", "smith"}) + record_bytes(other, {"CA", "Jones"}) +
                       record_bytes(other, {"NY", "Zo\x89"}) + record_bytes(other, {"NY", "ZOE"});
    std::string index;
    for (const int n : {1, 2, 3, 4})
      index += build_key(other, data.substr(static_cast<size_t>((n - 1) * other.RECLEN),
                                            static_cast<size_t>(other.RECLEN))) +
               encode_pointer(static_cast<float>(n), other.IDXPTRSIZE);
    write_header(host_files(), (dir / "OTHER.HDR").string(), other);
    write_file_atomic(host_files(), (dir / "OTHER.DTA").string(), data + end_marker(other), "test");
    write_file_atomic(host_files(), (dir / "OTHER.IDX").string(), index, "test");
  }
  int dups(std::vector<std::string> args, std::string& out, std::string* err = nullptr) {
    // Every call runs `dups DIR shop` followed by the case's arguments.
    args.insert(args.begin(), {"dups", dir.string(), "shop"});
    return run_query(args, out, err);
  }
};

TEST_F(DupsCli, ListsGroupsOneRecordALine) {
  struct Case {
    std::vector<std::string> args;
    const char* out;
  };
  const std::string d = dir.string();
  // By STATE only NY has two live records (CA's BROWN has a deleted entry); SOUND pairs SMITH and
  // Smythe but not SMITHERS; against OTHER, JONES and SMITH find Jones and smith, each as its own
  // group with a blank line between.
  const Case cases[] = {
      {{"--key", "STATE"}, "3\tNY\n1\tNY\n"},
      {{"--key", "name", "--match", "first:3"}, "1\tSMITH\n5\tSMITHERS\n"},
      {{"--key", "1", "--match", "SOUND"}, "1\tSMITH\n2\tSmythe\n"},
      {{"--key", "NAME", "--other", d, "other"}, "3\tJONES\n\n1\tSMITH\n"},
      {{"--key", "NAME", "--other", d, "other", "--not-there"}, "5\tSMITHERS\n\n2\tSmythe\n"},
      {{"--key", "NAME,STATE", "--other", d, "OTHER"}, "1\tSMITH\tNY\n"},
      {{"--key", "STATE", "--other", d, "OTHER", "--other-key", "1"}, "3\tNY\n1\tNY\n\n2\tCA\n"},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(dups(c.args, out), 0) << c.args[1];
    EXPECT_EQ(out, c.out) << c.args[1];
  }
  std::string out;
  EXPECT_EQ(run_query({"dups", dir.string(), "other", "--key", "name"}, out), 0);
  // Within OTHER, record 3 is printed in UTF-8 and grouped with ZOE.
  EXPECT_EQ(out, "3\tZo\xC3\xAB\n4\tZOE\n");
}

TEST_F(DupsCli, ExitStatusesAndOneLineForAnError) {
  std::string out, err;
  // No two live records share a QTY, so no group: status 1.
  EXPECT_EQ(dups({"--key", "QTY"}, out, &err), 1);
  // Every record matches itself in its own database, so none is "not there": status 1.
  EXPECT_EQ(dups({"--key", "NAME", "--other", dir.string(), "SHOP", "--not-there"}, out), 1);
  EXPECT_EQ(out, "");
  const std::string d = dir.string();
  // Each is refused: no key, an unknown field, four keys, a repeated key, a zero-length prefix, an
  // unknown rule, --not-there without --other, a missing other database, a key OTHER lacks, a
  // count of other keys that does not match, and --other without a name.
  const std::vector<std::vector<std::string>> wrong = {
      {},
      {"--key", "NOPE"},
      {"--key", "1,2,3,4"},
      {"--key", "NAME,NAME"},
      {"--key", "NAME", "--match", "first:0"},
      {"--key", "NAME", "--match", "alike"},
      {"--key", "NAME", "--not-there"},
      {"--key", "NAME", "--other", d, "MISSING"},
      {"--key", "PRICE", "--other", d, "OTHER"},
      {"--key", "NAME", "--other", d, "OTHER", "--other-key", "NAME,STATE"},
      {"--key", "NAME", "--other", d},
  };
  for (const auto& args : wrong) {
    err.clear();
    EXPECT_EQ(dups(args, out, &err), 2) << (args.empty() ? "" : args.back());
    EXPECT_EQ(out, "");
    EXPECT_EQ(err.rfind("tc-query: ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  }
  EXPECT_EQ(run_query({"--help"}, out), 0);
  EXPECT_NE(out.find("dups"), std::string::npos);
  out.clear();
  EXPECT_EQ(run_query({"dups", "--help"}, out), 0);
  for (const char* word : {"--key", "--match", "--other", "--other-key", "--not-there"})
    EXPECT_NE(out.find(word), std::string::npos) << word;
}

}  // namespace
}  // namespace tc
