// The search and the record browser, driven headless: walks, the binary-search start, the
// commands, their messages and the bytes they write.
#include "main/search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <optional>
#include <vector>

#include "common/header.h"
#include "common/indexfile.h"
#include "main/open.h"
#include "main/test_harness.h"

namespace tc {
namespace {

// clicks() counts only the tones at this frequency; any other tone is left out of that count.
constexpr int CLICKHZ = 500;

// Keys that arrive only once the console has been polled a number of times, as if typed then.
class LateKeysConsole : public HeadlessConsole {
 public:
  // Until more than `after` polls have passed, it answers from the keys already typed. With after
  // = 100, the late keys are queued on the 101st poll. Because of the short circuit, polls stops
  // counting once `late` has been emptied.
  bool read_key(RawKey& key) override {
    if (!late.empty() && ++polls > after) {
      keys.insert(keys.end(), late.begin(), late.end());
      late.clear();
    }
    return HeadlessConsole::read_key(key);
  }
  std::deque<RawKey> late;
  int after = 0;
  int polls = 0;
};

// Database ADDRESS (one field NAME of 10, indexed on 4) built from names in index order, entry e
// pointing to record e. A name written "-Smith" is a deleted Smith: "~mith" in the data file,
// its key unchanged, its pointer negative.
class SearchTest : public TcMainTest {
 protected:
  // DELMARK is '~' so that the mark put_db writes for a deleted name is the mark the browser
  // reads.
  SearchTest() {
    ho.DELMARK = '~';
    ho.STATUSCOLOR = 0x1F;
    ho.FIELDLABELCOLOR = 0x1A;
  }

  // Entry i + 1 always points to record i + 1. For {"Adams", "-Smith"}, entry 2 gets key SMIT,
  // pointer -2 and data "~mith     \r". sortfield and dir are stored as the last sort only after
  // the files are open; (1, 1) claims an ascending sort on NAME and (1, 0) a descending one.
  void put_db(const std::vector<std::string>& names, int16_t sortfield = -1, int16_t dir = 1) {
    std::string dta, idx;
    for (size_t i = 0; i < names.size(); ++i) {
      const bool deleted = names[i][0] == '-';
      std::string name = deleted ? names[i].substr(1) : names[i];
      name.resize(10, ' ');
      // The key is taken before the mark covers the first character, so a deleted record keeps the
      // key of its live name.
      const std::string key = key_part(TYPE_C, name, 4);
      // The status byte stays '\r' here. A record deleted this way keeps no covered character,
      // unlike one deleted by the D command.
      if (deleted) name[0] = '~';
      dta += name + "\r";
      const auto n = static_cast<float>(i + 1);
      idx += key + encode_pointer(deleted ? -n : n, SMALLPTRSIZE);
    }
    // A closing line of the same 11 bytes follows the records, so record n still starts at byte (n
    // - 1) x 11.
    dta += "\\         \r";
    mem.put("/data/ADDRESS.HDR", kTestHeader);
    mem.put("/data/ADDRESS.DTA", dta);
    mem.put("/data/ADDRESS.IDX", idx);
    open_on_start("ADDRESS");
    open_data(ui, st);
    open_index(ui, st);
    // Counting is done once both files are open, so the record count matches the data just
    // written.
    st.dta->count_records(ho);
    ho.LASTSORTFIELD = sortfield;
    ho.LASTSORTDIR = dir;
  }

  // Database ADDRESS of table ft with these records (as stored), entry e pointing to record
  // order[e - 1], or to record e without an order.
  void put_table_db(const FIELDTABLE& ft, const std::vector<std::string>& records,
                    const std::vector<int>& order = {}) {
    // Closing first lets a test rebuild the database several times in a row, as the ordered walks
    // do once per order.
    close_database_files(st);
    std::string dta, idx;
    for (const std::string& r : records) dta += r + "\r";
    for (size_t i = 0; i < records.size(); ++i) {
      // Entry i + 1 points to record n, and its key is built from that record's own text. The
      // index therefore stays keyed by content whatever the order. With order {3, 2, 1}, entry 1
      // holds record 3's key and pointer 3.
      const int n = order.empty() ? static_cast<int>(i + 1) : order[i];
      idx += build_key(ft, records[static_cast<size_t>(n - 1)]) +
             encode_pointer(static_cast<float>(n), ft.IDXPTRSIZE);
    }
    mem.put("/data/ADDRESS.HDR", format_header(ft));
    // The closing line is RECLEN bytes long: one backslash, RECLEN - 2 spaces and '\r'. For RECLEN
    // 11 that is 1 + 9 + 1.
    mem.put("/data/ADDRESS.DTA", dta + "\\" + std::string(ft.RECLEN - 2, ' ') + "\r");
    mem.put("/data/ADDRESS.IDX", idx);
    // The hand-over is filled in by hand instead of through open_on_start, so that its field table
    // is the one the test built.
    ho.DATAPATH = "C:";
    ho.DBNAME = "ADDRESS";
    rebuild_file_names(ho);
    ho.FT = ft;
    ho.DBOPEN = true;
    open_data(ui, st);
    open_index(ui, st);
    st.dta->count_records(ho);
  }

  // start_search on criteria ("ALL": every record); nullopt when the script ran out first.
  std::optional<BrowseEnd> search(const std::string& criteria) {
    // "ALL" becomes the all-records mode with no criteria text; any other string is taken as
    // criteria.
    st.search.mode = criteria == "ALL" ? BrowseMode::AllRecords : BrowseMode::Criteria;
    st.search.criteria = criteria == "ALL" ? "" : criteria;
    // Each call resets FIRSTSEARCH and STARTENTRY, so a search never carries on from where the
    // previous one left its start entry.
    st.search.FIRSTSEARCH = true;
    st.search.STARTENTRY = 1;
    // Most tests end by running out of typed keys. The browser is then waiting for a key, and the
    // state checked afterwards is what the screen and cursor showed after the last key.
    try {
      return start_search(ui, st);
    } catch (const ScriptExhausted&) {
      return std::nullopt;
    }
  }

  // Record n shown by its number and browsed.
  std::optional<BrowseEnd> view(int n) {
    st.search.mode = BrowseMode::RecordNumber;
    // A record viewed by its number has no known index entry. read_record loads the buffer first,
    // because browse shows whatever st.cursor and the buffer hold.
    st.cursor.entry_known = false;
    st.cursor.record = n;
    st.dta->read_record(n);
    try {
      return browse(ui, st);
    } catch (const ScriptExhausted&) {
      return std::nullopt;
    }
  }

  int clicks() const {
    return static_cast<int>(std::count_if(con.tones.begin(), con.tones.end(),
                                          [](const auto& t) { return t.hz == CLICKHZ; }));
  }
  // Counts the read operations the file system logged on the data file, not bytes. The speed tests
  // compare this count before and after a search.
  int data_reads() const {
    return static_cast<int>(std::count(fs.log.begin(), fs.log.end(), "read /data/ADDRESS.DTA"));
  }
  // The message row while a browse message waits for its key.
  bool message(const std::string& text) {
    // The text and MSGSUFFIX are centred together, so the column depends on both lengths.
    return shows(25, centre_col(static_cast<int>(text.size() + ho.MSGSUFFIX.size())),
                 text + ho.MSGSUFFIX);
  }
  // Record n is the 11 bytes at (n - 1) x 11: ten name bytes plus the status byte. Record 3 starts
  // at byte 22.
  std::string record(int n) { return mem.get("/data/ADDRESS.DTA").substr((n - 1) * 11, 11); }
  // Takes a fixed six-byte slice per entry: the four-character key plus the pointer put_db writes.
  std::string entry(int e) { return mem.get("/data/ADDRESS.IDX").substr((e - 1) * 6, 6); }
  int64_t shown() const { return st.cursor.record; }
};

// Smith is the only match. After the first F there is no match ahead, so the message waits. "Fx"
// dismisses it and shows the last match, record 2, again with WRAPPED set. A further F finds entry
// 2 again and clears WRAPPED, with two clicks heard.
TEST_F(SearchTest, OneMatchForwardTwiceSaysNoMoreThenFindsItAgain) {
  put_db({"Adams", "Smith", "Jones"});
  con.type("F");
  EXPECT_EQ(search("NAME = SMITH"), std::nullopt);
  EXPECT_TRUE(message("There are NO MORE MATCHES in this Database"));

  con.type("Fx");
  EXPECT_EQ(search("NAME = SMITH"), std::nullopt);
  EXPECT_EQ(shown(), 2);  // the last match again
  EXPECT_TRUE(st.search.WRAPPED);

  con.tones.clear();
  con.type("FxF");
  EXPECT_EQ(search("NAME = SMITH"), std::nullopt);
  EXPECT_EQ(shown(), 2);
  EXPECT_EQ(st.cursor.entry, 2);
  EXPECT_EQ(clicks(), 2);
  EXPECT_FALSE(st.search.WRAPPED);
  // Row 1 carries the number of the record shown.
  EXPECT_TRUE(shows(1, 1, " 2  "));
}

// LASTSORTFIELD 1 ascending means the search may start by binary search. Zoë's key, which sorts
// after ZORN, must still be reached from either spelling: Zoe first, then Zoë on F.
TEST_F(SearchTest, AnIndexKeyedBeforeAccentsFoldedStillFindsByEitherSpelling) {
  // Adams, Zoe, Zorn, Zoë sorted and keyed as older files are: a-z alone upper-cased, so Zoë's
  // key keeps its ë and sorts after ZORN.
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"Adams", "ADAM"}, {"Zoe", "ZOE "}, {"Zorn", "ZORN"}, {"Zo\x89", "ZO\x89 "}};
  std::string dta, idx;
  for (size_t i = 0; i < rows.size(); ++i) {
    std::string name = rows[i].first;
    name.resize(10, ' ');
    dta += name + "\r";
    idx += rows[i].second + encode_pointer(static_cast<float>(i + 1), SMALLPTRSIZE);
  }
  mem.put("/data/ADDRESS.HDR", kTestHeader);
  mem.put("/data/ADDRESS.DTA", dta + "\\         \r");
  mem.put("/data/ADDRESS.IDX", idx);
  open_on_start("ADDRESS");
  open_data(ui, st);
  open_index(ui, st);
  st.dta->count_records(ho);
  ho.LASTSORTFIELD = 1;
  ho.LASTSORTDIR = 1;
  for (const std::string criteria : {"NAME = ZOE", "NAME = zo\x89"}) {
    con.type("F");
    EXPECT_EQ(search(criteria), std::nullopt);
    EXPECT_EQ(shown(), 4) << criteria;  // Zoë after Zoe
    con.type("FF");
    EXPECT_EQ(search(criteria), std::nullopt);
    EXPECT_TRUE(message("There are NO MORE MATCHES in this Database")) << criteria;
    // Drops any key the first spelling left unread, so the second spelling starts on an empty
    // script.
    con.keys.clear();
  }
}

// Smiths are at entries 2, 3 and 5. F, F and F step 2 → 3 → 5 → no more matches. x dismisses the
// message and B then lands on entry 2 going forwards, not on entry 3.
TEST_F(SearchTest, BackAfterNoMoreStartsAgainForwardFromTheStartEntry) {
  put_db({"Adams", "Smith", "Smith", "Jones", "Smith"});
  con.type("FFFxB");
  EXPECT_EQ(search("NAME = SMITH"), std::nullopt);
  EXPECT_EQ(st.cursor.entry, 2);  // a walk backwards from entry 5 would have found 3
  EXPECT_EQ(st.search.DIRECTION, 1);
}

// Entry 3 is a Smith whose pointer is negative. F from entry 2 passes over it to entry 4, and B
// from 4 passes over it back to 2.
TEST_F(SearchTest, ForwardAndBackStepOverADeletedMatch) {
  put_db({"Adams", "Smith", "-Smith", "Smith"});
  con.type("F");
  EXPECT_EQ(search("NAME = SMITH"), std::nullopt);
  EXPECT_EQ(shown(), 4);
  con.type("FB");
  EXPECT_EQ(search("NAME = SMITH"), std::nullopt);
  EXPECT_EQ(shown(), 2);
  EXPECT_FALSE(st.cursor.deleted);
}

// N from entry 1, and P from entry 3 after an F, both land on deleted entry 2. Stepping ignores
// the criteria and deletion. The warning notice appears in WARNCOLOR and the command line offers
// Undelete.
TEST_F(SearchTest, NextAndPrevStepOntoADeletedRecordWithUndelete) {
  put_db({"Smith", "-Smith", "Smith"});
  for (const char* keys : {"N", "FP"}) {
    con.type(keys);
    EXPECT_EQ(search("NAME = SMITH"), std::nullopt) << keys;
    EXPECT_EQ(st.cursor.entry, 2) << keys;
    EXPECT_TRUE(st.cursor.deleted) << keys;
    EXPECT_TRUE(shows(24, 34, "Deleted Record")) << keys;
    EXPECT_EQ(attr(24, 34), ho.WARNCOLOR);
    EXPECT_TRUE(shows(25, 18, "      <U>ndelete ")) << keys;
    EXPECT_TRUE(shows(1, 1, " 2  ")) << keys;
  }
}

// Stepping forward onto live entry 3 blanks the notice with spaces in the same cells.
TEST_F(SearchTest, ForwardClearsTheDeletedNotice) {
  put_db({"Smith", "-Smith", "Smith"});
  con.type("NF");
  EXPECT_EQ(search("NAME = SMITH"), std::nullopt);
  EXPECT_EQ(shown(), 3);
  EXPECT_TRUE(shows(24, 34, "              "));
}

// The walk starts from the cursor's entry 4 with STARTENTRY 1. Three B presses bring the no-more
// message; after x the cursor rests on entry 2.
TEST_F(SearchTest, BackFromTheLastEntryEndsOnTheStartEntry) {
  put_db({"Adams", "Baker", "Cook", "Dale"});
  st.search.mode = BrowseMode::AllRecords;
  st.search.STARTENTRY = 1;
  st.cursor.entry = 4;
  con.type("BBB");
  EXPECT_THROW(search_walk(ui, st), ScriptExhausted);
  EXPECT_TRUE(message("There are NO MORE MATCHES in this Database"));
  con.type("BBBx");
  st.cursor.entry = 4;
  EXPECT_THROW(search_walk(ui, st), ScriptExhausted);
  EXPECT_EQ(shown(), 2);  // entry 1 is never shown
  EXPECT_EQ(st.cursor.entry, 2);
}

// N, N step from entry 1 to entry 3. The down arrow then asks for a step past the end, so the
// message shows and the cursor stays on 3.
TEST_F(SearchTest, NextOnTheLastEntryStaysThere) {
  put_db({"Adams", "Baker", "Cook"});
  con.type("NN");
  con.press(key::DOWN);
  EXPECT_EQ(search("ALL"), std::nullopt);
  EXPECT_TRUE(message("Start or End of Database"));
  EXPECT_EQ(st.cursor.entry, 3);
  EXPECT_EQ(shown(), 3);
}

// The up arrow on entry 1 gets the same message and leaves the cursor on entry 1.
TEST_F(SearchTest, PrevOnTheFirstEntryStaysThere) {
  put_db({"Adams", "Baker"});
  con.press(key::UP);
  EXPECT_EQ(search("ALL"), std::nullopt);
  EXPECT_TRUE(message("Start or End of Database"));
  EXPECT_EQ(st.cursor.entry, 1);
}

// Entries 1 and 3 have negative pointers. The first match is entry 2 and F moves to 4; one more F
// finds nothing and entry 4 is shown again.
TEST_F(SearchTest, AllRecordsSkipsDeletedOnes) {
  put_db({"-Adams", "Baker", "-Cook", "Dale"});
  con.type("F");
  EXPECT_EQ(search("ALL"), std::nullopt);
  EXPECT_EQ(shown(), 4);
  con.type("FF");
  EXPECT_EQ(search("ALL"), std::nullopt);
  EXPECT_TRUE(message("There are NO MORE MATCHES in this Database"));
  EXPECT_EQ(shown(), 4);  // the last match shown again
}

// The first run stops while the message waits; the second dismisses it with x and gets the
// find-screen end.
TEST_F(SearchTest, NoMatchEndsTheBrowseWithItsMessage) {
  put_db({"Adams", "Baker"});
  EXPECT_EQ(search("NAME = SMITH"), std::nullopt);
  EXPECT_TRUE(message("No MATCHING RECORDS found"));
  con.type("x");
  EXPECT_EQ(search("NAME = SMITH"), BrowseEnd::FindScreen);
}

// With no records, the all-records walk finds nothing and FOUNDANY stays false.
TEST_F(SearchTest, EmptyDatabaseHasNoMatch) {
  put_db({});
  con.type("x");
  EXPECT_EQ(search("ALL"), BrowseEnd::FindScreen);
  EXPECT_FALSE(st.search.FOUNDANY);
}

// Only entry 1 matches, so F walks 4999 entries whose records must all be read. Esc arrives after
// 100 polls and ends the walk within 200 entries and 200 data reads, without the no-more message.
TEST_F(SearchTest, EscDuringALongWalkEndsAtOnce) {
  std::vector<std::string> names(5000, "Jones");
  names[0] = "Smith";
  put_db(names);
  LateKeysConsole late;
  late.idle_limit = 5;
  late.type("F");
  late.late.push_back(RawKey{key::ESC, 0});
  late.after = 100;
  Ui lui(ho, late, fs);
  st.search.mode = BrowseMode::Criteria;
  st.search.criteria = "NAME CONTAINS SMI";  // every record is read
  EXPECT_EQ(start_search(lui, st), BrowseEnd::FindScreen);
  EXPECT_LT(st.cursor.entry, 200);
  EXPECT_LT(data_reads(), 200);
  EXPECT_FALSE(on_row(25, "MATCH"));
}

// Smiths are at entries 1 and 41. F walks to 41 while polling the keyboard, and the N already
// typed must survive that polling to step on to 42.
TEST_F(SearchTest, KeysTypedDuringAWalkAreKept) {
  std::vector<std::string> names(50, "Jones");
  names[0] = "Smith";
  names[40] = "Smith";
  put_db(names);
  con.type("FN");
  EXPECT_EQ(search("NAME = SMITH"), std::nullopt);
  EXPECT_EQ(st.cursor.entry, 42);
}

// Smith is entry 151, Smitty 152 and Smythe 153. Only keys equal to SMIT go on to a record read.
// Smitty's record is read and refused, and Smythe and the Jones entries are judged by key alone,
// so a handful of data reads covers the two walks.
TEST_F(SearchTest, IndexDecidesWithoutReadingRecords) {
  std::vector<std::string> names(200, "Jones");
  names[150] = "Smith";
  names[151] = "Smitty";  // passes the index, refused by the record
  names[152] = "Smythe";
  put_db(names);
  con.type("F");
  const int before = data_reads();
  EXPECT_EQ(search("NAME = SMITH"), std::nullopt);
  EXPECT_TRUE(message("There are NO MORE MATCHES in this Database"));
  EXPECT_LE(data_reads() - before, 4);
}

// Neither criteria compares NAME for equality. Taylor, record 3, is the first record between Smith
// and Young, and also the first at or after T.
TEST_F(SearchTest, PrescreenAndRecordCheckWithoutADirectComparison) {
  put_db({"Adams", "Smith", "Taylor", "Young"});
  EXPECT_EQ(search("NAME > SMITH AND NAME < YOUNG"), std::nullopt);
  EXPECT_EQ(shown(), 3);
  con.type("x");
  EXPECT_EQ(search("NAME >= T"), std::nullopt);
  EXPECT_EQ(shown(), 3);
}

// Smith fills entries 8 to 12. The binary search must land on the first of them and record it as
// STARTENTRY, with FIRSTSEARCH cleared.
TEST_F(SearchTest, BinarySearchStartsOnTheFirstMatchAfterAnAscendingSort) {
  put_db({"Abel",  "Baker", "Cook",  "Dale",  "Eve",   "Ford", "Gray", "Smith", "Smith", "Smith",
          "Smith", "Smith", "Trent", "Upton", "Vance", "West", "Xeno", "York",  "Young", "Zed"},
         1, 1);
  EXPECT_EQ(search("NAME = SMITH"), std::nullopt);
  EXPECT_EQ(st.cursor.entry, 8);
  EXPECT_EQ(st.search.STARTENTRY, 8);
  EXPECT_FALSE(st.search.FIRSTSEARCH);
  EXPECT_TRUE(shows(1, 1, " 8  "));
}

// K3001 is name index 3001 and so record 3002. Binary search over 4096 sorted entries takes about
// 12 probes, well inside the 20 data reads allowed.
TEST_F(SearchTest, BinarySearchReadsAboutLogRecords) {
  std::vector<std::string> names;
  for (int i = 0; i < 4096; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "K%04d", i);
    names.push_back(name);
  }
  put_db(names, 1, 1);
  const int before = data_reads();
  EXPECT_EQ(search("NAME = K3001"), std::nullopt);
  EXPECT_EQ(shown(), 3002);
  EXPECT_LE(data_reads() - before, 20);
}

// LASTSORTDIR 0 means descending, so no binary search is made. The walk starts at entry 1 and
// meets the first Smith at entry 3, leaving STARTENTRY and FIRSTSEARCH untouched.
TEST_F(SearchTest, DescendingSortWalksFromEntryOne) {
  put_db({"Zed", "Young", "Smith", "Smith", "Baker", "Abel"}, 1, 0);
  EXPECT_EQ(search("NAME = SMITH"), std::nullopt);
  EXPECT_EQ(st.cursor.entry, 3);
  EXPECT_EQ(st.search.STARTENTRY, 1);
  EXPECT_TRUE(st.search.FIRSTSEARCH);
}

// The sort is claimed but the index is unsorted. The binary search gives up, and the plain walk
// from entry 1 still finds Smith at record 1.
TEST_F(SearchTest, BinarySearchGivesUpOnAnUnsortedIndexAndTheWalkStillFinds) {
  put_db({"Smith", "Zed", "Abel", "Young"}, 1, 1);
  EXPECT_EQ(search("NAME = SMITH"), std::nullopt);
  EXPECT_EQ(shown(), 1);
  EXPECT_EQ(st.search.STARTENTRY, 1);
}

TEST_F(SearchTest, BinarySearchOnOneRecord) {
  put_db({"Smith"}, 1, 1);
  EXPECT_EQ(search("NAME = SMITH"), std::nullopt);
  EXPECT_EQ(shown(), 1);
}

// Row 25 as the command line draws it: the line characters, then the texts at their columns.
std::string command_row(bool fb, bool deleted) {
  // Builds 80 cells. The string index is the column minus one, so "<E>dit" placed at index 17 is
  // column 18, where the other tests look for it.
  std::string r(80, ' ');
  if (fb) r.replace(1, 16, "<F>wrd  <B>ack  ");
  r.replace(17, 17, deleted ? "      <U>ndelete " : "<E>dit  <D>elete ");
  r.replace(35, 43, "<N>ext  <P>rev  <R>e-search  <L>abel  <Esc>");
  return r;
}

// Inside the cells from '<' to '>', both brackets included, the colour must be VALUECOLOR;
// elsewhere it must be LABELCOLOR.
TEST_F(SearchTest, CommandLineCellForCell) {
  put_db({"Smith", "-Jones"});
  EXPECT_EQ(search("NAME = SMITH"), std::nullopt);
  const std::string r = command_row(true, false);
  EXPECT_EQ(row(25), r);
  bool in_key = false;
  for (int c = 1; c <= 79; ++c) {
    const char ch = r[static_cast<size_t>(c - 1)];
    // in_key is set before the check and cleared after it, so both brackets count as key cells.
    if (ch == '<') in_key = true;
    EXPECT_EQ(attr(25, c), in_key ? ho.VALUECOLOR : ho.LABELCOLOR) << "col " << c;
    if (ch == '>') in_key = false;
  }
  // A record shown by its number drops Fwrd and Back. A deleted one shows Undelete in place of
  // Edit and Delete.
  EXPECT_EQ(view(2), std::nullopt);
  EXPECT_EQ(row(25), command_row(false, true));
  EXPECT_EQ(view(1), std::nullopt);
  EXPECT_EQ(row(25), command_row(false, false));
}

// F and B have no meaning without an index walk, so each one beeps and the record stays shown.
TEST_F(SearchTest, RecordNumberViewHasNoForwardOrBack) {
  put_db({"Adams", "Baker", "Cook"});
  con.type("FB");
  EXPECT_EQ(view(2), std::nullopt);
  EXPECT_EQ(beeps(), 2);
  EXPECT_EQ(shown(), 2);
  EXPECT_EQ(row(25), command_row(false, false));
}

// N here steps by record number. It lands on deleted record 2 and shows it, then goes on from 2 to
// 3, and one step past 3 gets the message.
TEST_F(SearchTest, RecordNumberViewStepsByNumber) {
  put_db({"Adams", "-Baker", "Cook"});
  con.type("N");
  EXPECT_EQ(view(1), std::nullopt);
  EXPECT_EQ(shown(), 2);
  EXPECT_TRUE(st.cursor.deleted);
  con.type("NN");
  EXPECT_EQ(view(2), std::nullopt);
  EXPECT_EQ(shown(), 3);
  EXPECT_TRUE(message("Start or End of Database"));
}

// Only D shows the question. "DY" overwrites the first character with DELMARK and keeps the
// covered 'B' in the last byte. The entry's key stays BAKE and only its pointer bytes change;
// record 1 and entry 1 are untouched.
TEST_F(SearchTest, DeleteAskedAndConfirmedWritesPointerAndMark) {
  put_db({"Adams", "Baker", "Cook"});
  con.type("D");
  EXPECT_EQ(view(2), std::nullopt);
  EXPECT_TRUE(message("Are you sure you want to DESTROY THIS RECORD (Y/N)? "));
  con.type("DY");
  EXPECT_EQ(view(2), std::nullopt);
  EXPECT_EQ(record(2), "~aker     B");  // the covered character kept in the status byte
  EXPECT_EQ(entry(2), std::string("BAKE\xfe\xff", 6));
  EXPECT_EQ(record(1), "Adams     \r");
  EXPECT_EQ(entry(1), std::string("ADAM\x01\x00", 6));
  EXPECT_TRUE(st.cursor.deleted);
  EXPECT_TRUE(shows(24, 34, "Deleted Record"));
  EXPECT_TRUE(shows(25, 18, "      <U>ndelete "));
}

// Declining with "n" leaves both files byte for byte as they were and the record live.
TEST_F(SearchTest, DeleteDeclinedWritesNothing) {
  put_db({"Adams", "Baker"});
  const std::string dta = mem.get("/data/ADDRESS.DTA"), idx = mem.get("/data/ADDRESS.IDX");
  con.type("Dn");
  EXPECT_EQ(view(2), std::nullopt);
  EXPECT_EQ(mem.get("/data/ADDRESS.DTA"), dta);
  EXPECT_EQ(mem.get("/data/ADDRESS.IDX"), idx);
  EXPECT_FALSE(st.cursor.deleted);
}

// The mark written is the hand-over's DELMARK at the time of deletion, not the '~' the constructor
// set.
TEST_F(SearchTest, DeleteWritesTheMarkOfTheHandOver) {
  put_db({"Adams"});
  ho.DELMARK = 0xB0;
  con.type("DY");
  EXPECT_EQ(view(1), std::nullopt);
  EXPECT_EQ(record(1),
            "\xB0"
            "dams     A");
  EXPECT_EQ(entry(1), std::string("ADAM\xff\xff", 6));
}

// Large-pointer entries are eight bytes: the four key bytes then the pointer. Entry 2 therefore
// starts at byte 8.
TEST_F(SearchTest, DeleteOnALargeIndex) {
  FIELDTABLE ft = make_field_table({{"NAME", TYPE_C, 10, 4}}, LARGEPTRSIZE);
  put_table_db(ft, {"Adams     ", "Baker     "});
  con.type("DY");
  EXPECT_EQ(view(2), std::nullopt);
  EXPECT_EQ(mem.get("/data/ADDRESS.IDX").substr(8, 8), std::string("BAKE\x00\x00\x80\x82", 8));
  EXPECT_EQ(record(2), "~aker     B");
}

// The only Smith is record 2501 of 3000 in a large-pointer index; the walk must reach it and row 1
// must show the full number.
TEST_F(SearchTest, LargeIndexWalk) {
  FIELDTABLE ft = make_field_table({{"NAME", TYPE_C, 10, 4}}, LARGEPTRSIZE);
  std::vector<std::string> recs(3000, "Jones     ");
  recs[2500] = "Smith     ";
  put_table_db(ft, recs);
  EXPECT_EQ(search("NAME = SMITH"), std::nullopt);
  EXPECT_EQ(shown(), 2501);
  EXPECT_TRUE(shows(1, 1, " 2501  "));
}

// A number is compared by its value, whatever way the criteria write it.
TEST_F(SearchTest, NumericEqualityMatchesByValue) {
  // NAME takes 5 bytes and AMOUNT the next 5. Baker's amount "    5" is equal in value to 5, 5.0
  // and 05, while Adams's "   50" never is.
  FIELDTABLE ft = make_field_table({{"NAME", TYPE_C, 5, 2}, {"AMOUNT", TYPE_N, 5, 3}});
  put_table_db(ft, {"Adams   50", "Baker    5", "Cook     7"});
  for (const char* criteria : {"AMOUNT = 5", "AMOUNT = 5.0", "AMOUNT = 05"}) {
    EXPECT_EQ(search(criteria), std::nullopt) << criteria;
    EXPECT_EQ(shown(), 2) << criteria;
  }
}

// The index judges the record number of each entry, whichever way it is written.
TEST_F(SearchTest, RecordNumberComparisonFindsItsRecord) {
  // Each spelling names the record number. The index alone decides which entry's record is number
  // 2, and no no-match message may appear.
  put_db({"Adams", "Baker", "Cook", "Dale"});
  for (const char* criteria : {"# = 2", "RECORD NUMBER = 2", "F0 = 2", "2 = #"}) {
    EXPECT_EQ(search(criteria), std::nullopt) << criteria;
    EXPECT_EQ(shown(), 2) << criteria;
    EXPECT_FALSE(message("No MATCHING RECORDS found")) << criteria;
  }
}

// Records without a date are no match; the walk goes on past them.
TEST_F(SearchTest, BeforeAndAfterPassOverRecordsWithoutADate) {
  const FIELDTABLE ft =
      make_field_table({{"NAME", TYPE_C, 5, 2}, {"BDATE", TYPE_D, 8, 0, 0, "  /  /  "}});
  put_table_db(ft, {"Adams        ", "Baker01/01/65", "Cook 07/04/76"});
  EXPECT_EQ(search("BDATE BEFORE 01/01/70"), std::nullopt);
  EXPECT_EQ(shown(), 2);
  con.type("x");
  EXPECT_EQ(search("BDATE AFTER 07/03/76"), std::nullopt);
  EXPECT_EQ(shown(), 3);
  con.type("x");
  EXPECT_EQ(search("NAME IS ADAMS OR BDATE BEFORE 01/01/70"), std::nullopt);
  EXPECT_EQ(shown(), 1);
}

// Undeleting gives back the first character the deletion mark covered, so the record is found
// by its name again.
TEST_F(SearchTest, DeleteThenUndeleteGivesTheRecordBackWhole) {
  put_db({"Adams", "Smyth"});
  con.type("DY");
  EXPECT_EQ(view(2), std::nullopt);
  EXPECT_EQ(record(2), "~myth     S");
  con.type("U");
  con.press(key::F10);
  EXPECT_EQ(view(2), std::nullopt);
  EXPECT_EQ(record(2), "Smyth     \r");
  EXPECT_EQ(entry(2), std::string("SMYT\x02\x00", 6));
  con.type("x");
  EXPECT_EQ(search("NAME = SMYTH"), std::nullopt);
  EXPECT_EQ(shown(), 2);
}

// EXACTLY asks for the case the direct comparison would ignore: the record decides.
TEST_F(SearchTest, ExactlyMatchesOnlyTheSameCase) {
  put_db({"Jones", "SMITH", "Smith"});
  EXPECT_EQ(search("NAME = EXACTLY \"Smith\""), std::nullopt);
  EXPECT_EQ(shown(), 3);
  con.type("x");
  EXPECT_EQ(search("NAME = EXACTLY \"SMITH\""), std::nullopt);
  EXPECT_EQ(shown(), 2);
}

// The index is rewritten so that no entry points to record 2: the second entry points to record 7.
// Reopening makes it read the new bytes. E or D on record 2 then leaves for the main menu with
// REINDEX set.
TEST_F(SearchTest, RecordWithoutIndexEntrySetsReindexForEditAndDelete) {
  for (const char* k : {"E", "D"}) {
    put_db({"Adams", "Baker"});
    mem.put("/data/ADDRESS.IDX",
            std::string("ADAM") + encode_pointer(1, 2) + "XXXX" + encode_pointer(7, 2));
    st.idx->close_index_file();
    st.idx->open_index_file();
    ho.REINDEX = false;
    con.type(k);
    EXPECT_EQ(view(2), BrowseEnd::MainMenu) << k;
    EXPECT_TRUE(ho.REINDEX) << k;
  }
}

// An index of another, longer data file: entry 2 points to record 1001 of three.
TEST_F(SearchTest, APointerBeyondTheRecordsIsNeverFollowedNorWrittenThrough) {
  put_db({"Adams", "Baker", "Cook"});
  const std::string dta = mem.get("/data/ADDRESS.DTA");
  std::string idx = mem.get("/data/ADDRESS.IDX");
  // The second entry starts at byte 6, and its pointer follows its four key bytes, at byte 10.
  idx.replace(6 + 4, 2, encode_pointer(1001, SMALLPTRSIZE));
  mem.put("/data/ADDRESS.IDX", idx);
  st.idx->close_index_file();
  st.idx->open_index_file();

  // The walk passes over it; stepping onto it shows no record, and E there only beeps.
  con.type("NEX");
  con.press(key::F10);
  EXPECT_EQ(search("ALL"), std::nullopt);
  EXPECT_EQ(st.cursor.entry, 2);
  EXPECT_EQ(shown(), 0);
  EXPECT_FALSE(on_row(25, "Please enter changes")) << row(25);
  EXPECT_FALSE(on_row(3, "1001")) << row(3);
  EXPECT_EQ(mem.get("/data/ADDRESS.DTA"), dta);
  EXPECT_TRUE(ho.REINDEX);
  con.type("F");
  EXPECT_EQ(search("ALL"), std::nullopt);
  EXPECT_EQ(shown(), 3);

  // Reached by its number all the same, its edit is never saved beyond the end of the file.
  ho.REINDEX = false;
  // Viewing record 1001 directly and pressing E, X and F10 still writes nothing to either file,
  // and again sets REINDEX.
  con.type("EX");
  con.press(key::F10);
  EXPECT_EQ(view(1001), std::nullopt);
  EXPECT_EQ(mem.get("/data/ADDRESS.DTA"), dta);
  EXPECT_EQ(mem.get("/data/ADDRESS.IDX"), idx);
  EXPECT_TRUE(ho.REINDEX);
}

// The edit hook must be called in changing mode, not add mode, with the cursor on the shown entry
// and the prompt already drawn. After it escapes, the live command line comes back.
TEST_F(SearchTest, EditRunsTheChangingEditOnTheRecordsEntry) {
  put_db({"Adams", "Baker", "Cook"});
  bool called = false;
  st.search.edit_record = [&](Ui&, MainState& s) {
    called = true;
    EXPECT_FALSE(s.entry.ADDMODE);
    EXPECT_EQ(s.cursor.entry, 3);
    EXPECT_EQ(s.cursor.record, 3);
    EXPECT_TRUE(shows(25, 16, "Please enter changes...then <F10> when finished"));
    EXPECT_EQ(attr(25, 44), ho.VALUECOLOR);
    return EntryEnd::Escaped;
  };
  con.type("E");
  EXPECT_EQ(view(3), std::nullopt);
  EXPECT_TRUE(called);
  EXPECT_TRUE(shows(25, 18, "<E>dit  <D>elete"));
}

// E and D on a deleted record each beep, and the edit hook is never called.
TEST_F(SearchTest, EditOnADeletedRecordBeeps) {
  put_db({"-Adams"});
  bool called = false;
  st.search.edit_record = [&](Ui&, MainState&) {
    called = true;
    return EntryEnd::Escaped;
  };
  con.type("ED");
  EXPECT_EQ(view(1), std::nullopt);
  EXPECT_FALSE(called);
  EXPECT_EQ(beeps(), 2);
}

// U blanks the mark before the edit: the field reads " mith". FOP is set to 1, replacing the 5 set
// beforehand, and the cursor counts as live. After an escaped edit neither file changes, the
// buffer gets its mark back and the record is deleted again.
TEST_F(SearchTest, UndeleteBlanksTheMarkAndEditsEscLeavesItDeleted) {
  put_db({"Adams", "-Smith"});
  std::string edited;
  st.search.edit_record = [&](Ui&, MainState& s) {
    edited = s.dta->field(1);
    EXPECT_EQ(s.FOP, 1);
    EXPECT_EQ(s.cursor.entry, 2);
    EXPECT_FALSE(s.cursor.deleted);
    return EntryEnd::Escaped;
  };
  const std::string dta = mem.get("/data/ADDRESS.DTA"), idx = mem.get("/data/ADDRESS.IDX");
  st.FOP = 5;
  con.type("U");
  EXPECT_EQ(view(2), std::nullopt);
  EXPECT_EQ(edited, " mith     ");
  EXPECT_EQ(mem.get("/data/ADDRESS.DTA"), dta);
  EXPECT_EQ(mem.get("/data/ADDRESS.IDX"), idx);
  EXPECT_TRUE(st.cursor.deleted);
  EXPECT_EQ(st.dta->field(1), "~mith     ");
  EXPECT_TRUE(shows(25, 18, "      <U>ndelete "));
}

// With no hook, U opens the record editor itself. Esc leaves the file as it was. F10 saves " mith"
// with a '\r' status byte and a positive pointer under key " MIT", because put_db's deleted record
// kept no covered character.
TEST_F(SearchTest, UndeleteOpensTheRecordEditor) {
  put_db({"Adams", "-Smith"});
  con.type("U");
  EXPECT_EQ(view(2), std::nullopt);
  EXPECT_TRUE(on_row(25, "Please enter changes...then <F10> when finished")) << row(25);
  bool found = false;
  for (int r = 3; r <= 22; ++r) found = found || on_row(r, " mith");
  EXPECT_TRUE(found);
  const std::string dta = mem.get("/data/ADDRESS.DTA");
  con.type("U");
  con.press(key::ESC);
  EXPECT_EQ(view(2), std::nullopt);
  EXPECT_EQ(mem.get("/data/ADDRESS.DTA"), dta);
  EXPECT_TRUE(st.cursor.deleted);
  EXPECT_TRUE(shows(25, 18, "      <U>ndelete "));

  con.type("U");
  con.press(key::F10);
  EXPECT_EQ(view(2), std::nullopt);
  EXPECT_EQ(record(2), " mith     \r");
  EXPECT_EQ(entry(2), std::string(" MIT\x02\x00", 6));
  EXPECT_FALSE(st.cursor.deleted);
}

// The hook writes the record live and reports Saved, so the browser shows it live with Edit and
// Delete.
TEST_F(SearchTest, UndeleteSavedShowsTheLiveRecord) {
  put_db({"-Smith"});
  st.search.edit_record = [&](Ui&, MainState& s) {
    s.dta->set_field(1, "Smith");
    s.idx->write_entry(s.cursor.entry, s.cursor.record, "SMIT");
    s.dta->write_record(1);
    return EntryEnd::Saved;
  };
  con.type("U");
  EXPECT_EQ(view(1), std::nullopt);
  EXPECT_FALSE(st.cursor.deleted);
  EXPECT_TRUE(shows(25, 18, "<E>dit  <D>elete"));
}

// R hands back the research end with STARTENTRY on the match shown. Esc is pressed only once the
// JONES browse is waiting, and browse is called again by itself, so Esc reaches the command loop.
// Both Esc and Alt-A copy the record's values into LASTVALUES.
TEST_F(SearchTest, ResearchEscAndAltA) {
  put_db({"Adams", "Smith", "Jones"});
  con.type("R");
  EXPECT_EQ(search("NAME = SMITH"), BrowseEnd::Research);
  EXPECT_EQ(st.search.STARTENTRY, 2);

  EXPECT_EQ(search("NAME = JONES"), std::nullopt);
  con.press(key::ESC);  // queued before a walk, it would end the walk instead
  EXPECT_EQ(browse(ui, st), BrowseEnd::FindScreen);
  EXPECT_EQ(st.search.STARTENTRY, 3);
  EXPECT_EQ(st.entry.LASTVALUES[1], "Jones");

  con.press(key::ALT_A);
  EXPECT_EQ(view(1), BrowseEnd::MainMenu);
  EXPECT_TRUE(st.ADDREQ);
  EXPECT_EQ(st.entry.LASTVALUES[1], "Adams");
}

// With KEY_COPYREC set to 3, that key puts the shown record's number, space-padded, into RECNOCLIP
// and does not beep.
TEST_F(SearchTest, CopyKeyPutsTheRecordNumberInTheClip) {
  put_db({"Adams", "Baker", "Cook"});
  ho.KEY_COPYREC = 3;
  con.press(3);
  EXPECT_EQ(view(3), std::nullopt);
  EXPECT_EQ(ui.kb.RECNOCLIP, " 3");
  EXPECT_EQ(beeps(), 0);
}

// Keys the command table takes in more than one way: either case, the space bar, and key roles
// set to a key a command already has, where the order of the commands decides.
struct BrowseKeyCase {
  const char* name;
  bool by_number;  // record 1 shown by its number, else the walk through all records
  int copy_key, label_key;
  std::vector<int> keys;
  std::optional<BrowseEnd> end;
  int64_t record;  // shown at the end
  int edits, beeps;
  const char* clip;
};

// Each case rebuilds Adams, deleted Baker and Cook. In the walk, space acts as F and lower-case
// n/f/p step as N/F/P. The label key R goes to Research. An upper-case N set as the label key
// prints, while lower-case n still steps. A copy key equal to E edits a live record but copies on
// a deleted one. An Esc copy key copies instead of leaving.
TEST_F(SearchTest, KeysReachTheFirstCommandThatTakesThemAndApplies) {
  const std::vector<BrowseKeyCase> cases = {
      {"space is forward", false, 0, 0, {' '}, std::nullopt, 3, 0, 0, ""},
      {"lower case", false, 0, 0, {'n', 'f', 'p'}, std::nullopt, 2, 0, 0, ""},
      {"U on a live record", true, 0, 0, {'u'}, std::nullopt, 1, 0, 1, ""},
      {"D on a deleted record", true, 0, 0, {'n', 'd'}, std::nullopt, 2, 0, 1, ""},
      {"Alt-A in a walk", false, 0, 0, {key::ALT_A}, BrowseEnd::MainMenu, 1, 0, 0, ""},
      {"label key R researches", false, 0, 'R', {'R'}, BrowseEnd::Research, 1, 0, 0, ""},
      {"label key N prints, n steps", true, 0, 'N', {'N', 'n'}, std::nullopt, 2, 0, 0, ""},
      {"copy key E edits a live record", true, 'E', 0, {'E'}, std::nullopt, 1, 1, 0, ""},
      {"copy key E copies a deleted one", true, 'E', 0, {'n', 'E'}, std::nullopt, 2, 0, 0, " 2"},
      {"copy key Esc copies and stays", true, key::ESC, 0, {key::ESC}, std::nullopt, 1, 0, 0, " 1"},
  };
  for (const BrowseKeyCase& c : cases) {
    put_db({"Adams", "-Baker", "Cook"});
    ho.QUICKLABELS = {"F1 CR"};  // one format prints without a question
    ho.KEY_COPYREC = static_cast<int16_t>(c.copy_key);
    ho.KEY_QUICKLABEL = static_cast<int16_t>(c.label_key);
    // The clip and tones are cleared each round so that one case's copy or beep is not counted in
    // the next.
    ui.kb.RECNOCLIP.clear();
    con.tones.clear();
    int edits = 0;
    st.search.edit_record = [&](Ui&, MainState&) {
      ++edits;
      return EntryEnd::Escaped;
    };
    for (const int k : c.keys) con.press(k);
    EXPECT_EQ(c.by_number ? view(1) : search("ALL"), c.end) << c.name;
    EXPECT_EQ(shown(), c.record) << c.name;
    EXPECT_EQ(edits, c.edits) << c.name;
    EXPECT_EQ(beeps(), c.beeps) << c.name;
    EXPECT_EQ(ui.kb.RECNOCLIP, c.clip) << c.name;
  }
}

// L and the label key 12 each print without a beep; only the unknown Z beeps, once.
TEST_F(SearchTest, LabelKeysShowTheCommandLineAgainAndOthersBeep) {
  put_db({"Adams"});
  ho.QUICKLABELS = {"F1 CR"};  // one format prints without a question
  ho.KEY_QUICKLABEL = 12;
  con.type("L");
  con.press(12);
  con.type("Z");
  EXPECT_EQ(view(1), std::nullopt);
  EXPECT_EQ(beeps(), 1);
}

// 21 one-byte fields give two pages. Two PGDN presses reach page 2, whose offset is 20, and the
// second one beeps. From page 2, PGDN beeps once and two PGUP presses return to page 1, at offset
// 0, with no beep.
TEST_F(SearchTest, PageKeysMoveBetweenPagesOfTheSameRecord) {
  FIELDTABLE ft = make_field_table({{"F1", TYPE_C, 1},  {"F2", TYPE_C, 1},  {"F3", TYPE_C, 1},
                                    {"F4", TYPE_C, 1},  {"F5", TYPE_C, 1},  {"F6", TYPE_C, 1},
                                    {"F7", TYPE_C, 1},  {"F8", TYPE_C, 1},  {"F9", TYPE_C, 1},
                                    {"F10", TYPE_C, 1}, {"F11", TYPE_C, 1}, {"F12", TYPE_C, 1},
                                    {"F13", TYPE_C, 1}, {"F14", TYPE_C, 1}, {"F15", TYPE_C, 1},
                                    {"F16", TYPE_C, 1}, {"F17", TYPE_C, 1}, {"F18", TYPE_C, 1},
                                    {"F19", TYPE_C, 1}, {"F20", TYPE_C, 1}, {"F21", TYPE_C, 1}});
  ASSERT_EQ(ft.NPAGES, 2);
  put_table_db(ft, {std::string(21, 'a')});
  con.press(key::PGDN);
  con.press(key::PGDN);
  EXPECT_EQ(view(1), std::nullopt);
  EXPECT_EQ(st.entry.PAGE, 2);
  EXPECT_EQ(st.entry.OFFSET, 20);
  EXPECT_EQ(beeps(), 1);
  con.tones.clear();
  con.press(key::PGDN);
  con.press(key::PGUP);
  con.press(key::PGUP);
  EXPECT_EQ(view(1), std::nullopt);
  EXPECT_EQ(st.entry.PAGE, 1);
  EXPECT_EQ(st.entry.OFFSET, 0);
  EXPECT_EQ(beeps(), 1);
}

// NAME with no comparison is refused. Its message waits, and x ends at the find screen without any
// walk.
TEST_F(SearchTest, InvalidCriteriaShowTheMessageAndEnd) {
  put_db({"Adams"});
  con.type("x");
  EXPECT_EQ(search("NAME"), BrowseEnd::FindScreen);
}

TEST_F(SearchTest, IndexReadFailureGoesToTheTrap) {
  put_db({"Adams", "Smith"});
  // Every read of the index fails with code 57. The error must leave search by the ResumeAt
  // exception aimed at the main menu, and not end up waiting for a key.
  fs.fail_matching(OP_READ, "ADDRESS.IDX", 57);
  con.type("x");
  try {
    search("NAME = SMITH");
    FAIL() << "no resume";
  } catch (const ResumeAt& r) {
    EXPECT_EQ(r.where, Resume::MainMenu);
  } catch (const ScriptExhausted&) {
    FAIL() << "waiting";
  }
}

// Index orders not by record: entry e points to record order[e - 1].
std::vector<int> descending(int n) {
  // For n = 4, entries 1 to 4 point to records 4, 3, 2 and 1.
  std::vector<int> order;
  for (int r = n; r >= 1; --r) order.push_back(r);
  return order;
}
// Entry e to record (e - 1) x stride mod n + 1: neighbouring entries far apart in the file.
std::vector<int> strided(int n, int stride) {
  // Each entry is (e - 1) x stride mod n + 1; for n = 5 and stride 2 that gives 1, 3, 5, 2, 4. It
  // is a permutation when stride and n share no factor, as in every call here. The product is
  // taken in 64 bits.
  std::vector<int> order;
  for (int e = 0; e < n; ++e) order.push_back(static_cast<int>(int64_t{e} * stride % n) + 1);
  return order;
}

// Counts the bytes read from the files opened through it whose path holds a name.
class ReadCounter : public FaultyFiles {
 public:
  ReadCounter(FileSystem& inner, std::string name) : FaultyFiles(inner), name_(std::move(name)) {}
  // Files whose path lacks the name are returned as FaultyFiles opened them; only matching files
  // are wrapped.
  std::unique_ptr<File> open(const std::string& path, OpenMode mode) override {
    auto f = FaultyFiles::open(path, mode);
    if (path.find(name_) == std::string::npos) return f;
    return std::make_unique<Counted>(std::move(f), bytes);
  }
  uint64_t bytes = 0;

 private:
  class Counted : public File {
   public:
    Counted(std::unique_ptr<File> f, uint64_t& bytes) : f_(std::move(f)), bytes_(bytes) {}
    // Adds the bytes actually returned, not the bytes asked for, so a short read at the end of the
    // file counts as short.
    size_t read_at(uint64_t off, void* buf, size_t n) override {
      const size_t got = f_->read_at(off, buf, n);
      bytes_ += got;
      return got;
    }
    void write_at(uint64_t off, const void* buf, size_t n) override { f_->write_at(off, buf, n); }
    void append(const void* buf, size_t n) override { f_->append(buf, n); }
    uint64_t size() override { return f_->size(); }
    void truncate(uint64_t len) override { f_->truncate(len); }
    void sync() override { f_->sync(); }

   private:
    std::unique_ptr<File> f_;
    // The count lives in the ReadCounter, so a counted file must not outlive the ReadCounter that
    // opened it.
    uint64_t& bytes_;
  };
  std::string name_;
};

class OrderedWalkTest : public SearchTest {
 protected:
  // A search from entry start on criteria, with keys typed; nullopt when the script ran out.
  std::optional<BrowseEnd> search_from(int64_t start, const std::string& criteria,
                                       const std::string& keys) {
    // The keys are queued before the search, so the walk and the browse read them in that order.
    con.type(keys);
    st.search.mode = BrowseMode::Criteria;
    st.search.criteria = criteria;
    st.search.FIRSTSEARCH = true;
    st.search.STARTENTRY = start;
    try {
      return start_search(ui, st);
    } catch (const ScriptExhausted&) {
      return std::nullopt;
    }
  }
};

// Every record is read (the key cannot decide CONTAINS), over several windows: the matches come
// in the order of the entries forwards round from the start entry, and backwards over the wrap.
TEST_F(OrderedWalkTest, MatchesComeInEntryOrderForwardsAndBackwardsWhateverTheOrder) {
  constexpr int N = 3000;
  const FIELDTABLE ft = make_field_table({{"NAME", TYPE_C, 10, 4}});
  std::vector<std::string> recs(N, "Jones     ");
  // The nine Smiths are spread so that some lie next to each other, before and after start entry
  // 1517, and at the end of the file.
  for (int r : {7, 64, 65, 200, 1290, 1291, 1700, 2500, 2999}) recs[r - 1] = "Smith     ";
  // These two records begin with the '~' mark. They are left out of the expected matches although
  // their pointers are positive, so the walk must pass them too.
  for (int r : {300, 2000}) recs[r - 1] = "~mith     ";
  const int64_t start = 1517;
  for (const auto& order : {descending(N), strided(N, 1543)}) {
    put_table_db(ft, recs, order);
    // The entries of the live Smiths, forwards from the start entry.
    std::vector<int64_t> ahead;
    for (int64_t k = 0; k < N; ++k) {
      // Walks the entries forwards from the start with wraparound. k = 0 is entry 1517, k = 1483
      // is entry 3000 and k = 1484 is entry 1.
      const int64_t e = (start - 1 + k) % N + 1;
      if (recs[static_cast<size_t>(order[static_cast<size_t>(e - 1)] - 1)][0] == 'S')
        ahead.push_back(e);
    }
    ASSERT_EQ(ahead.size(), 9u);
    for (size_t k = 0; k < ahead.size(); ++k) {
      // With k F presses the browse must stand on the k-th live Smith counted from the start
      // entry, and show the record that entry points to.
      EXPECT_EQ(search_from(start, "NAME CONTAINS MIT", std::string(k, 'F')), std::nullopt);
      EXPECT_EQ(st.cursor.entry, ahead[k]) << k;
      EXPECT_EQ(shown(), order[static_cast<size_t>(ahead[k] - 1)]) << k;
    }
    const std::string to_last(ahead.size() - 1, 'F');
    // One F past the ninth match finds no more. The keys left over are cleared before the backward
    // runs.
    EXPECT_EQ(search_from(start, "NAME CONTAINS MIT", to_last + "F"), std::nullopt);
    EXPECT_TRUE(message("There are NO MORE MATCHES in this Database"));
    con.keys.clear();
    for (size_t k = 1; k < ahead.size(); ++k) {
      // From the last match, k B presses step back through the matches in reverse entry order,
      // across the wrap.
      EXPECT_EQ(search_from(start, "NAME CONTAINS MIT", to_last + std::string(k, 'B')),
                std::nullopt);
      EXPECT_EQ(st.cursor.entry, ahead[ahead.size() - 1 - k]) << k;
    }
  }
}

// A match just after the start entry costs a small window, not a whole one: 64 records of the
// shuffled index lie 313 records (63 KiB) apart, a whole window's 5,216 all over the 4 MB file.
TEST_F(OrderedWalkTest, AMatchNearTheStartReadsASmallWindow) {
  // The index is shuffled with stride 313, so entry 2 points to record 314 and the only Smith is
  // one entry after the start.
  constexpr int N = 20000;
  const FIELDTABLE ft = make_field_table({{"NAME", TYPE_C, 200, 4}});
  std::vector<std::string> recs(N, "Jones" + std::string(195, ' '));
  const std::vector<int> order = strided(N, 313);
  recs[static_cast<size_t>(order[1] - 1)] = "Smith" + std::string(195, ' ');
  put_table_db(ft, recs, order);
  // The files are reopened through the counter, so only data-file reads made by this search are
  // counted.
  ReadCounter counter(mem, "ADDRESS.DTA");
  Ui cui(ho, con, counter);
  close_database_files(st);
  open_data(cui, st);
  open_index(cui, st);
  st.search.mode = BrowseMode::Criteria;
  st.search.criteria = "NAME CONTAINS MIT";
  st.search.STARTENTRY = 1;
  EXPECT_THROW(start_search(cui, st), ScriptExhausted);
  EXPECT_EQ(st.cursor.entry, 2);
  EXPECT_EQ(shown(), order[1]);
  EXPECT_TRUE(on_row(3, "Smith"));
  // Finding the Smith must cost under 64 KiB of data-file reads.
  EXPECT_LT(counter.bytes, 64u * 1024);
}

TEST_F(OrderedWalkTest, EscDuringALongWalkOnAShuffledIndexEndsAtOnce) {
  constexpr int N = 5000;
  const FIELDTABLE ft = make_field_table({{"NAME", TYPE_C, 10, 4}});
  std::vector<std::string> recs(N, "Jones     ");
  // Stride 2003 scatters neighbouring entries across the file, so the Esc must also cut short a
  // walk that reads records out of order.
  put_table_db(ft, recs, strided(N, 2003));
  LateKeysConsole late;
  late.idle_limit = 5;
  late.type("F");
  late.late.push_back(RawKey{key::ESC, 0});
  late.after = 100;
  Ui lui(ho, late, fs);
  st.search.mode = BrowseMode::Criteria;
  st.search.criteria = "NAME CONTAINS SMI";
  st.search.STARTENTRY = 1;
  EXPECT_EQ(start_search(lui, st), BrowseEnd::FindScreen);
  EXPECT_LT(st.cursor.entry, 200);
  EXPECT_FALSE(st.search.FOUNDANY);
  // The F in the script was read while the walk polled for keys, and it waits in the typeahead
  // instead of being lost.
  ASSERT_EQ(lui.kb.typeahead.size(), 1u);  // typed during the walk, kept
  EXPECT_EQ(lui.kb.typeahead[0].ch, 'F');
}

// A record changed in the browse is judged as changed by the next walk, though an earlier walk
// had it in its window.
TEST_F(OrderedWalkTest, AnEditIsSeenByTheNextWalk) {
  std::vector<std::string> names(100, "Jones");
  // Smiths are at entries 2 and 100. "NEPF" shows 2, steps to 3, saves it as Smithers and goes
  // back to 2. F must then stop at 3, not 100, because the walk judges the saved bytes.
  names[1] = names[99] = "Smith";
  put_db(names);
  st.search.edit_record = [&](Ui&, MainState& s) {
    s.dta->set_field(1, "Smithers");
    s.dta->write_record(s.cursor.record);
    return EntryEnd::Saved;
  };
  // At record 2, on to record 3 and change it, back to 2, then the next match.
  con.type("NEPF");
  EXPECT_EQ(search_from(1, "NAME CONTAINS MIT", ""), std::nullopt);
  EXPECT_EQ(record(3), "Smithers  \r");
  EXPECT_EQ(shown(), 3);
  EXPECT_TRUE(on_row(3, "Smithers"));
}

// A record that cannot be read stops the walk as a record read does: the disk may be made ready.
TEST_F(OrderedWalkTest, ARecordReadFailureIsTheTrapsRecordRead) {
  put_table_db(make_field_table({{"NAME", TYPE_C, 10, 4}}),
               std::vector<std::string>(100, "Jones     "), strided(100, 37));
  // Every data-file read fails as not ready. The walk must show the record-read trap's message on
  // row 25 and must not take the failure for a bad index, so REINDEX stays false.
  fs.fail_matching(OP_READ, "ADDRESS.DTA", ERR_DISK_NOT_READY);
  EXPECT_EQ(search_from(1, "NAME CONTAINS MIT", ""), std::nullopt);
  EXPECT_TRUE(on_row(25, "Disk not ready")) << row(25);
  EXPECT_FALSE(ho.REINDEX);
}

}  // namespace
}  // namespace tc
