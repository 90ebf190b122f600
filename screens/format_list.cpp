// The saved-format list the label program and the report writer share.
#include "screens/format_list.h"

#include <algorithm>
#include <array>

#include "common/convert.h"
#include "common/dospath.h"
#include "common/errors.h"
#include "common/handover.h"
#include "common/letters.h"
#include "ui/allsubs.h"
#include "ui/editor.h"
#include "ui/keys.h"
#include "ui/name_list.h"
#include "ui/readdir.h"

namespace tc {

namespace {

constexpr int kNameWidth = 8;
constexpr int kNumberWidth = 2;

// A negative count gives an empty string.
std::string rep(char c, int n) { return std::string(static_cast<size_t>(std::max(n, 0)), c); }

std::string name_chars(const HANDOVER& h) { return name_letters(h) + h.DIGITS + h.NAMECHARS; }

// A DOS path beside the database; callers pass it through host_path before touching the file
// system.
std::string file_of(const HANDOVER& h, const FormatListTexts& t, const std::string& name) {
  return h.DATAPATH + name + t.extension;
}

// Sorts by adjacent swaps in count-1 passes. After each pass the largest remaining name has moved
// to the end, so each pass stops one place earlier. With no names or one, no pass runs.
void exchange_sort(std::vector<std::string>& names) {
  const size_t count = names.size();
  for (size_t pass = 1; pass < count; ++pass)
    for (size_t i = 0; i + pass < count; ++i)
      if (names[i + 1] < names[i]) std::swap(names[i], names[i + 1]);
}

// Position counted from 1, with 0 for a name not in the list; the comparison is exact, so callers
// upper-case the name first.
int list_index(const std::vector<std::string>& names, const std::string& name) {
  const auto it = std::find(names.begin(), names.end(), name);
  return it == names.end() ? 0 : static_cast<int>(it - names.begin()) + 1;
}

void draw_list(Ui& ui, const FormatListTexts& t, const std::vector<std::string>& names) {
  const HANDOVER& h = ui.ho;
  draw_numbered_names(ui, names);
  print_at(ui, 2, 32, t.title, h.VALUECOLOR);
  PRINTKEYS(ui, "<Alt-E>rase format  <Alt-R>ename format  <Esc>", 25, 15, h.LABELCOLOR,
            h.VALUECOLOR);
}

void number_prompt(Ui& ui, const FormatListTexts& t) {
  print_at(ui, 23, 5, t.number_prompt, ui.ho.VALUECOLOR);
}

// Rows 20 and 23 become the lines around a one-line prompt at row 21.
void prompt_lines(Ui& ui) {
  const char line = static_cast<char>(ui.ho.LINECHAR);
  print_at(ui, 20, 2, rep(line, 76), ui.ho.LABELCOLOR);
  print_at(ui, 23, 2, rep(line, 77), ui.ho.LABELCOLOR);
}

// Two digits at most, so r.value cannot exceed 99.
EditResult edit_number(Ui& ui, int row, int col) {
  LineField f;
  f.row = row;
  f.col = col;
  f.max = kNumberWidth;
  f.allowed = ui.ho.DIGITS;
  f.numeric = true;
  return edit_line(ui, f);
}

// The name entry; `text` is offered again (the cursor after it) and gets the result.
int edit_name(Ui& ui, int row, int col, std::string& text) {
  LineField f;
  f.row = row;
  f.col = col;
  f.max = kNameWidth;
  f.allowed = name_chars(ui.ho);
  f.text = text;
  f.pos = static_cast<int>(text.size());
  EditResult r = edit_line(ui, f);
  text = std::move(r.text);
  return r.key;
}

// A list number for erase and rename: 1..count, or 0 after Esc.
int read_list_number(Ui& ui, int row, int col, int count) {
  // An out-of-range number beeps and is asked for again. Only Esc leaves without a number.
  for (;;) {
    const EditResult r = edit_number(ui, row, col);
    if (r.key == key::ESC) return 0;
    const double n = r.value;
    if (n >= 1 && n <= count) return static_cast<int>(n);
    error_beep(ui);
  }
}

void erase_format(Ui& ui, const FormatListTexts& t, const std::vector<std::string>& names,
                  const FormatListGuard& guard) {
  const HANDOVER& h = ui.ho;
  prompt_lines(ui);
  print_at(ui, 21, 24, "Enter number of format to ERASE", h.VALUECOLOR);
  const int n = read_list_number(ui, 21, 59, static_cast<int>(names.size()));
  if (n == 0) return;
  const std::string name = names[static_cast<size_t>(n - 1)];
  // The chosen name is redrawn in the warning colour at its place in the list while the user
  // confirms.
  const Pos p = name_list_position(n);
  print_at(ui, p.row, p.col + 3, name, h.WARNCOLOR);
  print_at(ui, 23, 29, "Delete this format ", h.LABELCOLOR);
  print_at(ui, 23, 48, "(Y/N)?", h.VALUECOLOR);
  cursor_show(ui, true);
  // Any key but Y leaves the file as it is.
  if (WAITKEYUP(ui) != 'Y') return;
  // The list itself is not changed here: choose_format reads the directory again after every erase
  // or rename.
  guard(FormatListOp::Erase, [&] { ui.fs.remove(host_path(ui, file_of(h, t, name))); });
}

void rename_format(Ui& ui, const FormatListTexts& t, const std::vector<std::string>& names,
                   const FormatListGuard& guard) {
  const HANDOVER& h = ui.ho;
  prompt_lines(ui);
  print_at(ui, 21, 18, "Enter the number of the format to RENAME", h.VALUECOLOR);
  const int n = read_list_number(ui, 21, 62, static_cast<int>(names.size()));
  if (n == 0) return;
  const std::string old_name = names[static_cast<size_t>(n - 1)];
  print_at(ui, 21, 18, "Enter the NEW NAME for this format    ", h.VALUECOLOR);
  std::string typed;
  if (edit_name(ui, 21, 56, typed) == key::ESC) return;
  // The new name starts from an empty entry and is trimmed and upper-cased. For example, " abc "
  // becomes "ABC", and renaming a format to its own name counts as taken.
  const std::string new_name = ascii_upper(TRIM(typed));
  // Never to no name at all.
  if (new_name.empty()) {
    error_beep(ui);
    return;
  }
  // Never onto another format's name, shown in the list or not.
  bool taken = list_index(names, new_name) != 0;
  if (!taken)
    guard(FormatListOp::Rename, [&] {
      try {
        ui.fs.rename(host_path(ui, file_of(h, t, old_name)),
                     host_path(ui, file_of(h, t, new_name)));
      } catch (const TcError& e) {
        // A file of that name outside the list is refused the same way as one in it, and any other
        // failure goes on to the guard.
        if (e.number() != ERR_FILE_EXISTS) throw;
        taken = true;
      }
    });
  if (taken) {
    error_beep(ui);
    message_line(
        ui, new_name + t.extension + " already exists: the format was not renamed" + h.MSGSUFFIX,
        24, h.VALUECOLOR);
  }
}

void read_format_names(Ui& ui, const FormatListTexts& t, std::vector<std::string>& names,
                       const FormatListGuard& guard) {
  // Slot 0 is left unused: READDIR fills slots 1..count, which is why the names are copied from
  // found.begin() + 1.
  std::array<std::string, MAXNAMES + 1> found;
  int count = 0;
  guard(FormatListOp::Directory,
        [&] { READDIR(ui, ui.ho.DATAPATH + "*" + t.extension, found, count, t.extension); });
  // count starts at 0, so if the guard comes back without the read having set it, the list is
  // empty.
  names.assign(found.begin() + 1, found.begin() + 1 + count);
  exchange_sort(names);
}

}  // namespace

FormatPick choose_format(Ui& ui, const FormatListTexts& t, std::vector<std::string>& names,
                         const FormatListGuard& guard) {
  const HANDOVER& h = ui.ho;
  for (;;) {
    // The directory is read at the top of every round, so an erase or rename is shown in the list
    // that follows.
    read_format_names(ui, t, names, guard);
    draw_list_frame(ui);
    // With no saved formats there is nothing to choose: after a key, an empty FormatPick is
    // returned.
    if (names.empty()) {
      print_at(ui, 12, 13, t.none + h.MSGSUFFIX, h.VALUECOLOR);
      WAITKEY(ui);
      return {};
    }
    draw_list(ui, t, names);
    number_prompt(ui, t);
    const int count = static_cast<int>(names.size());
    for (bool again = true; again;) {
      const EditResult number = edit_number(ui, 23, 74);
      const std::string& text = number.text;
      const int k = number.key;
      if (k == key::ESC) return {};
      if (k == key::ALT_E) {
        erase_format(ui, t, names, guard);
        again = false;
        continue;
      }
      if (k == key::ALT_R) {
        rename_format(ui, t, names, guard);
        again = false;
        continue;
      }
      // Keys that end the number other than Enter, Esc, Alt-E and Alt-R just start the number
      // entry again.
      if (k != key::ENTER) continue;
      // A blank number means a name is typed instead, on row 22.
      if (TRIM(text).empty()) {
        print_at(ui, 23, 5, rep(' ', 74), h.LABELCOLOR);
        print_at(ui, 23, 27, t.name_prompt, h.VALUECOLOR);
        std::string typed;
        int nk = 0;
        // The entry is repeated until Esc or Enter, and what was typed so far is offered again
        // each time.
        do {
          nk = edit_name(ui, 22, 37, typed);
        } while (nk != key::ESC && nk != key::ENTER);
        // Esc here takes the user back to the number prompt, not out of the list.
        if (nk == key::ESC) {
          print_at(ui, 22, 37, rep(' ', kNameWidth), h.LABELCOLOR);
          print_at(ui, 23, 7, rep(' ', 72), h.LABELCOLOR);
          number_prompt(ui, t);
          continue;
        }
        const std::string name = ascii_upper(TRIM(typed));
        // A typed name already in the list is picked as that format; any other name is a new one.
        if (list_index(names, name) != 0) return {FormatPick::Kind::Existing, name};
        return {FormatPick::Kind::New, name};
      }
      const double n = number.value;
      // A number outside 1..count is asked for again without a beep. With "A", "B" and "C" listed,
      // 2 picks "B".
      if (n >= 1 && n <= count)
        return {FormatPick::Kind::Existing, names[static_cast<size_t>(n) - 1]};
    }
  }
}

}  // namespace tc
