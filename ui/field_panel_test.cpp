// The field list panel's file name line and page count.
#include "ui/field_panel.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/fakes/headless_console.h"
#include "tests/fakes/mem_files.h"
#include "tests/fakes/test_handover.h"
#include "ui/allsubs.h"

namespace tc {
namespace {

TEST(FieldPanel, FileNameCentredAroundTheGivenColumn) {
  struct Case {
    std::string dta;
    // col is where the shown name should start: the centre less half the shown length.
    int centre, col;
  } cases[] = {
      {"C:\\DATA\\ARCHIVE\\1990\\MAILING\\ADDRESS.DTA", 41, 26},  // its last 30 characters
      {"C:\\DATA\\ARCHIVE\\1990\\MAILING\\ADDRESS.DTA", 16, 1},
      {"C:PEOPLE.DTA", 16, 10},
      {"C:PEOPLE.DTA", 41, 35},
  };
  for (const Case& c : cases) {
    // Each case gets its own handover, console and files, so one case's drawing does not reach the
    // next.
    HANDOVER ho;
    set_test_constants(ho);
    HeadlessConsole con;
    MemFileSystem fs;
    Ui ui(ho, con, fs);
    CLEARSCREEN(ui);
    draw_field_list_panel(ui, ho.FT, c.dta, 0, c.centre);
    // Repeats the panel's rule of keeping the last 30 characters.
    const std::string shown = c.dta.substr(c.dta.size() > 30 ? c.dta.size() - 30 : 0);
    EXPECT_EQ(con.text(3, c.col, static_cast<int>(shown.size())), shown)
        << c.dta << " " << c.centre;
    // Nothing may be drawn on row 3 to the left of the name.
    EXPECT_EQ(con.text(3, 1, c.col - 1), std::string(static_cast<size_t>(c.col - 1), ' '));
  }
}

}  // namespace
}  // namespace tc
