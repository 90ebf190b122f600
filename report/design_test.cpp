// The report design screens driven by scripted keys, down to the format they leave and its save.
#include "report/design.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/errors.h"
#include "engine/compiler.h"
#include "tests/fakes/headless_console.h"
#include "tests/fakes/mem_files.h"
#include "tests/fakes/screen_checks.h"
#include "tests/fakes/test_database.h"
#include "tests/fakes/test_handover.h"
#include "ui/key-roles.h"
#include "ui/keys.h"

namespace tc {
namespace {

const std::string kEsc = "\x1b";

class DesignTest : public ::testing::Test {
 protected:
  DesignTest() : ui(ho, con, mem) {
    set_test_constants(ho);
    set_default_key_roles(ho);
    ho.NAMECHARS = "_-$";
    ho.PUNCTUATION = ".-'&/()#@!?:;$%*+=<>_^[]{}|`";
    ho.CRITERIAHELP.assign(18, "help line");
    ho.DRIVES = {"C=/data"};
    ho.CURDRIVE = "C";
    ho.DATAPATH = "C:";
    mem.mkdirs("/data");
    put_test_database(
        mem, ho,
        make_field_table(
            {{"REGION", TYPE_C, 8, 4}, {"NAME", TYPE_C, 20}, {"AMOUNT", TYPE_N, 9, 0, 2}}),
        {{"NORTH", "ACME", "   100.00"}}, "SALES");
    con.idle_limit = 5;
  }

  // Runs the design on f; nullopt when it still waits for a key at the end of the script.
  std::optional<DesignEnd> design() {
    try {
      return design_report(ui, f,
                           [this](FileSystem&, const std::string& path, const ReportFormat& g) {
                             if (save_fails) throw TcError(ERR_DISK_FULL, "write report format");
                             saves.push_back({path, g});
                             // The file's bytes belong to the format's own writer: here only that
                             // it is there.
                             mem.put(path, "saved");
                           });
    } catch (const ScriptExhausted&) {
      return std::nullopt;
    }
  }

  void keys(const std::string& text) { con.type(text); }
  void key(int k) { con.press(k); }
  // Clears an offered value before typing a new one.
  void retype(const std::string& text) {
    key(key::CTRL_HOME);
    keys(text);
  }
  void f10() { key(key::F10); }
  void downs(int n) {
    for (int i = 0; i < n; ++i) key(key::DOWN);
  }
  bool on_row(int r, const std::string& text) { return con.row(r).find(text) != std::string::npos; }

  struct Save {
    std::string path;
    ReportFormat format;
  };

  HANDOVER ho;
  HeadlessConsole con;
  MemFileSystem mem;
  Ui ui;
  ReportFormat f;
  std::vector<Save> saves;
  bool save_fails = false;
};

TEST_F(DesignTest, AGroupedReportWithASumIsDesignedFieldByField) {
  // Columns: REGION as it is, AMOUNT with its own heading, width and a sum.
  keys("REGION\r\r\r\rN");
  keys("AMOUNT\rAmount\rin $\r12\rS");
  f10();
  // Title, one break starting pages, sorted by it; criteria; summary; page; chart of column 2.
  keys("SALES BY REGION\r\r\r");
  keys("region\r\r\rYB\r");
  retype("AMOUNT > 10\r");
  keys("N");
  retype("50\r\r");
  retype("2\r");
  keys("N\rY");
  retype("2\r");
  f10();
  keys("NN");  // not saved, not printed
  EXPECT_EQ(design(), DesignEnd::Menu);

  ASSERT_EQ(f.columns.size(), 2u);
  EXPECT_EQ(f.columns[0].formula, "REGION");
  EXPECT_EQ(f.columns[0].heading, (std::array<std::string, 2>{"", ""}));
  EXPECT_EQ(f.columns[0].width, 0);
  EXPECT_EQ(f.columns[0].total, TotalKind::None);
  EXPECT_EQ(f.columns[1].formula, "AMOUNT");
  EXPECT_EQ(f.columns[1].heading, (std::array<std::string, 2>{"Amount", "in $"}));
  EXPECT_EQ(f.columns[1].width, 12);
  EXPECT_EQ(f.columns[1].total, TotalKind::Sum);
  EXPECT_EQ(f.title, (std::array<std::string, 3>{"SALES BY REGION", "", ""}));
  ASSERT_EQ(f.breaks.size(), 1u);
  EXPECT_EQ(f.breaks[0].field, "region");
  EXPECT_TRUE(f.breaks[0].new_page);
  EXPECT_EQ(f.order, ReportOrder::Breaks);
  EXPECT_EQ(f.criteria, "AMOUNT > 10");
  EXPECT_FALSE(f.summary_only);
  EXPECT_EQ(f.page.lines, 50);
  EXPECT_EQ(f.page.width, 80);
  EXPECT_EQ(f.page.top_margin, 2);
  EXPECT_FALSE(f.page.date);
  EXPECT_TRUE(f.page.page_number);
  EXPECT_TRUE(f.chart);
  EXPECT_EQ(f.chart_column, 2);
  EXPECT_TRUE(saves.empty());
  EXPECT_TRUE(f.name.empty());
}

// A row of the column list: number, formula, headings, width and total at their columns.
std::string list_row(const std::string& n, const std::string& formula, const std::string& h1,
                     const std::string& h2, const std::string& width, const std::string& total) {
  const auto pad = [](std::string t, size_t w) {
    t.resize(w, ' ');
    return t;
  };
  return pad(n, 3) + pad(formula, 16) + pad(h1, 10) + pad(h2, 10) + pad(width, 4) + total;
}

TEST_F(DesignTest, TheColumnListShowsEachCellAndItsDefaultsDimmed) {
  keys("REGION\r\r\r\rN");
  keys("AMOUNT\rAmount\r\r12\rS");
  EXPECT_EQ(design(), std::nullopt);
  EXPECT_TRUE(screen_shows(
      con, 5, 29, list_row(" #", "Field/formula", "Heading 1", "Heading 2", "Wid", "Total")));
  EXPECT_TRUE(screen_shows(con, 6, 29, list_row(" 1", "REGION", "REGION", "", "  8", "None")));
  EXPECT_TRUE(screen_shows(con, 7, 29, list_row(" 2", "AMOUNT", "Amount", "", " 12", "Sum")));
  EXPECT_EQ(con.screen().at({6, 48}).attr, ho.LABELCOLOR);  // the field's name by default
  EXPECT_EQ(con.screen().at({7, 48}).attr, ho.VALUECOLOR);
  EXPECT_EQ(con.screen().at({6, 70}).attr, ho.LABELCOLOR);
  EXPECT_EQ(con.screen().at({7, 70}).attr, ho.VALUECOLOR);
  EXPECT_TRUE(screen_shows(con, 8, 29, " 3"));
  EXPECT_TRUE(on_row(23, "<F3> insert  <F4> delete  <F10> when finished  <Esc> to leave"));
}

TEST_F(DesignTest, ABrokenFormulaIsRefusedWithTheEnginesMessageThenCorrected) {
  const std::string message =
      compile_formula("AMOUNT TIMES", CTX_REPORT, ho.FT, CompileDefaults{}).message;
  ASSERT_FALSE(message.empty());
  keys("AMOUNT TIMES\r");
  EXPECT_EQ(design(), std::nullopt);
  EXPECT_TRUE(on_row(25, message)) << con.row(25);
  EXPECT_TRUE(f.columns.empty());

  keys("AMOUNT TIMES\r ");  // a key after the message: the same text offered again
  key(key::END);
  keys(" 2 COMMAS");
  f10();
  f10();
  keys("NN");
  EXPECT_EQ(design(), DesignEnd::Menu);
  ASSERT_EQ(f.columns.size(), 1u);
  EXPECT_EQ(f.columns[0].formula, "AMOUNT TIMES 2 COMMAS");
}

TEST_F(DesignTest, AnUnknownBreakFieldIsRefused) {
  keys("NAME");
  f10();
  keys("\r\r\rCOUNTY\r");
  EXPECT_EQ(design(), std::nullopt);
  EXPECT_TRUE(on_row(25, "There is no field COUNTY")) << con.row(25);

  keys("NAME");
  f10();
  keys("\r\r\rCOUNTY\r ");
  retype("REGION");
  f10();
  keys("NN");
  EXPECT_EQ(design(), DesignEnd::Menu);
  ASSERT_EQ(f.breaks.size(), 1u);
  EXPECT_EQ(f.breaks[0].field, "REGION");
}

TEST_F(DesignTest, AReportWiderThanItsPageIsWarnedAbout) {
  const std::string warning = "The report is 100 characters wide, wider than the page (80)";
  keys("NAME\r\r\r100\rN");
  keys("REGION");
  EXPECT_EQ(design(), std::nullopt);
  EXPECT_TRUE(on_row(25, warning)) << con.row(25);

  // A wider page takes the warning away; a narrower one brings it back, and F10 repeats it.
  keys("NAME\r\r\r100\rN");
  keys("REGION");
  f10();
  downs(9);
  retype("132\r");
  EXPECT_EQ(design(), std::nullopt);
  EXPECT_FALSE(on_row(25, "wider than the page")) << con.row(25);

  keys("NAME\r\r\r100\rN");
  keys("REGION");
  f10();
  downs(9);
  retype("100\r");
  f10();
  EXPECT_EQ(design(), std::nullopt);
  EXPECT_TRUE(on_row(25, "The report is 109 characters wide, wider than the page (100)"))
      << con.row(25);
}

// Tab moves through a row's cells as Enter does, the total's included.
TEST_F(DesignTest, TabGoesToTheNextCell) {
  keys("REGION\tArea\tcode\t6\tC\tAMOUNT");
  f10();
  f10();
  keys("NN");
  EXPECT_EQ(design(), DesignEnd::Menu);
  ASSERT_EQ(f.columns.size(), 2u);
  EXPECT_EQ(f.columns[0].heading, (std::array<std::string, 2>{"Area", "code"}));
  EXPECT_EQ(f.columns[0].width, 6);
  EXPECT_EQ(f.columns[0].total, TotalKind::Count);
  EXPECT_EQ(f.columns[1].formula, "AMOUNT");
}

TEST_F(DesignTest, ColumnsAreInsertedAndDeleted) {
  keys("REGION");
  key(key::DOWN);
  keys("NAME");
  key(key::DOWN);
  keys("AMOUNT");
  key(key::DOWN);
  for (int i = 0; i < 3; ++i) key(key::UP);
  key(key::fkey(4));  // REGION goes
  key(key::DOWN);
  key(key::fkey(3));  // a row before AMOUNT
  keys("REGION");
  f10();
  f10();
  keys("NN");
  EXPECT_EQ(design(), DesignEnd::Menu);
  std::vector<std::string> formulas;
  for (const ReportColumn& c : f.columns) formulas.push_back(c.formula);
  EXPECT_EQ(formulas, (std::vector<std::string>{"NAME", "REGION", "AMOUNT"}));
}

TEST_F(DesignTest, EscLeavesTheFormatAsItWas) {
  f.columns = {{"NAME", {}, 0, TotalKind::None}};
  f.title[0] = "OLD";
  const auto unchanged = [&] {
    ASSERT_EQ(f.columns.size(), 1u);
    EXPECT_EQ(f.columns[0].formula, "NAME");
    EXPECT_EQ(f.columns[0].total, TotalKind::None);
    EXPECT_EQ(f.title[0], "OLD");
  };
  keys(kEsc);  // nothing changed: no question
  EXPECT_EQ(design(), DesignEnd::Menu);
  unchanged();

  key(key::DOWN);
  keys("AMOUNT\r\r\r\rS");
  f10();
  retype("NEW");
  keys(kEsc + kEsc + "Y");  // back to the columns, then left after Y
  EXPECT_EQ(design(), DesignEnd::Menu);
  unchanged();

  // N to the question stays on the form.
  key(key::DOWN);
  keys("AMOUNT\r" + kEsc + "N");
  EXPECT_EQ(design(), std::nullopt);
  EXPECT_TRUE(on_row(1, "Design a Report: Columns"));
  unchanged();
}

TEST_F(DesignTest, SavingWritesNameRptAndPrintsOnRequest) {
  keys("NAME");
  f10();
  f10();
  keys("Ysalesrpt\rY");
  EXPECT_EQ(design(), DesignEnd::Print);
  ASSERT_EQ(saves.size(), 1u);
  EXPECT_EQ(saves[0].path, "/data/SALESRPT.RPT");
  EXPECT_EQ(saves[0].format.name, "SALESRPT");
  ASSERT_EQ(saves[0].format.columns.size(), 1u);
  EXPECT_EQ(saves[0].format.columns[0].formula, "NAME");
  EXPECT_TRUE(mem.exists("/data/SALESRPT.RPT"));
  EXPECT_EQ(f.name, "SALESRPT");

  // The name is offered again; a file there is replaced only after Y to the overwrite question.
  saves.clear();
  f10();
  f10();
  keys("Y\r");
  EXPECT_EQ(design(), std::nullopt);
  EXPECT_TRUE(on_row(25, "SALESRPT.RPT exists...Overwrite (Y/N)?")) << con.row(25);
  EXPECT_TRUE(saves.empty());

  f10();
  f10();
  keys("Y\rYN");
  EXPECT_EQ(design(), DesignEnd::Menu);
  ASSERT_EQ(saves.size(), 1u);
  EXPECT_EQ(saves[0].path, "/data/SALESRPT.RPT");
}

TEST_F(DesignTest, AFailedSaveIsShownAndTheFormStays) {
  save_fails = true;
  keys("NAME");
  f10();
  f10();
  keys("YSALESRPT\r");
  EXPECT_EQ(design(), std::nullopt);
  EXPECT_TRUE(on_row(25, "Sorry, the Data Disk is full, can't save")) << con.row(25);

  keys("NAME");
  f10();
  f10();
  keys("YSALESRPT\r ");
  EXPECT_EQ(design(), std::nullopt);
  EXPECT_TRUE(on_row(1, "Design a Report: Title, Groups and Page"));
  EXPECT_TRUE(f.name.empty());
  EXPECT_TRUE(f.columns.empty());
}

// A row left blank is dropped at the end; the charted column and the breaks close up with it.
TEST_F(DesignTest, BlankRowsCloseUp) {
  f.columns = {{"REGION", {}, 0, TotalKind::None},
               {"", {}, 0, TotalKind::None},
               {"AMOUNT", {}, 0, TotalKind::Sum}};
  f.chart = true;
  f.chart_column = 3;
  f10();
  downs(4);
  keys("AMOUNT\r");  // the second break, the first left blank
  f10();
  keys("NN");
  EXPECT_EQ(design(), DesignEnd::Menu);
  ASSERT_EQ(f.columns.size(), 2u);
  EXPECT_EQ(f.columns[1].formula, "AMOUNT");
  EXPECT_EQ(f.chart_column, 2);
  ASSERT_EQ(f.breaks.size(), 1u);
  EXPECT_EQ(f.breaks[0].field, "AMOUNT");
}

// Record Selection's criteria are kept; a record number is not, and the user is told so.
TEST_F(DesignTest, RecordsAreChosenOnRecordSelection) {
  keys("NAME");
  f10();
  downs(6);
  keys("\r");
  EXPECT_EQ(design(), std::nullopt);
  EXPECT_TRUE(on_row(24, "Report all records where:")) << con.row(24);

  keys("NAME");
  f10();
  downs(6);
  keys("\r");
  retype("1\r");
  EXPECT_EQ(design(), std::nullopt);
  EXPECT_TRUE(on_row(25, "A format keeps no record number: ALL records are kept")) << con.row(25);

  keys("NAME");
  f10();
  downs(6);
  keys("\r");
  retype("NAME = ACME\r");
  f10();
  keys("NN");
  EXPECT_EQ(design(), DesignEnd::Menu);
  EXPECT_EQ(f.criteria, "NAME = ACME");
}

// The chart's row holds its answer, the column's label and the column's number apart.
TEST_F(DesignTest, TheChartRowShowsItsColumnBesideTheLabel) {
  keys("AMOUNT\r\r\r\rS");
  f10();
  downs(3);
  keys("REGION\r");
  downs(11);
  keys("Y");
  EXPECT_EQ(design(), std::nullopt);
  EXPECT_TRUE(screen_shows(con, 20, 3,
                           "Bar chart of group totals (Y/N)?   Y  of column (0: first total)"
                           "     0"))
      << con.row(20);
}

TEST_F(DesignTest, AChartNeedsAGroupAndATotal) {
  keys("AMOUNT\r\r\r\rS");
  f10();
  downs(13);
  keys("Y");
  f10();
  EXPECT_EQ(design(), std::nullopt);
  EXPECT_TRUE(on_row(25, "A chart shows the totals of groups")) << con.row(25);

  keys("AMOUNT\r\r\r\rN");
  f10();
  downs(3);
  keys("REGION\r");
  downs(11);
  keys("Y");
  f10();
  EXPECT_EQ(design(), std::nullopt);
  EXPECT_TRUE(on_row(25, "The chart needs a column with a total")) << con.row(25);
}

}  // namespace
}  // namespace tc
