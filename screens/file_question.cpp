// The question for a file to write, shared by the label program's disk output and the companion
// programs' files.
#include "screens/file_question.h"

#include <algorithm>

#include "common/errors.h"
#include "common/letters.h"
#include "ui/allsubs.h"
#include "ui/editor.h"
#include "ui/keys.h"
#include "ui/readdir.h"

namespace tc {

namespace {

// True when the typed name holds a backslash or a colon, meaning it names its own drive or
// directory and is not put under DATAPATH.
bool names_place(const std::string& name) {
  return name.find('\\') != std::string::npos || name.find(':') != std::string::npos;
}

// Resolution failures that mean "no such file here" rather than a failing disk.
bool path_problem(int n) {
  return n == ERR_FILE_NOT_FOUND || n == ERR_PATH_NOT_FOUND || n == ERR_PATH_ACCESS ||
         n == ERR_DISK_NOT_READY || n == ERR_PERMISSION;
}

}  // namespace

std::string file_name_chars(const HANDOVER& h) {
  return name_letters(h) + h.DIGITS + h.NAMECHARS + ":.\\";
}

// The whole path is upper-cased, DATAPATH too. For example, with DATAPATH "C:\TC\", "out.txt"
// becomes "C:\TC\OUT.TXT", while "a:list" stays apart from DATAPATH as "A:LIST".
std::string file_path_of(const std::string& DATAPATH, const std::string& typed) {
  return ascii_upper(names_place(typed) ? typed : DATAPATH + typed);
}

FileFound find_file(Ui& ui, const std::string& dos_path) {
  try {
    const std::string host = host_path(ui, dos_path);
    if (!ui.fs.exists(host)) return FileFound::No;
    return ui.fs.is_dir(host) ? FileFound::Unreachable : FileFound::Yes;
  } catch (const TcError& e) {
    // A disk that is not ready counts as unreachable here, so the question beeps and asks again
    // instead of going to the error trap.
    if (!path_problem(e.number())) throw;
    return FileFound::Unreachable;
  }
}

bool overwrite_question(Ui& ui, const std::string& name) {
  const HANDOVER& h = ui.ho;
  std::string text = name + " exists...Overwrite (Y/N)? ";
  // Only the last 78 characters are kept, so a long name loses its start and the question itself
  // is always shown whole.
  if (text.size() > 78) text = text.substr(text.size() - 78);
  const int len = static_cast<int>(text.size());
  // Centred on column 40 and never left of column 1: a 40-character text starts at column 20.
  const int col = std::max(40 - len / 2, 1);
  print_at(ui, 25, 1, std::string(79, ' '), h.LABELCOLOR);
  print_at(ui, 25, col, text, h.NOTICECOLOR);
  print_at(ui, 25, col + len, "N", h.ANSWERCOLOR);
  SETCURSOR(ui, 25, col + len);
  // Both cases of Y and N are tested, since this key is not upper-cased.
  const int k = WAITKEY(ui);
  print_at(ui, 25, 1, std::string(79, ' '), h.LABELCOLOR);
  if (k == 'Y' || k == 'y') return true;
  if (k != 'N' && k != 'n' && k != key::ENTER) error_beep(ui);
  return false;
}

// Each attempt offers q.text again, not the name typed in the attempt before.
FileAnswer ask_file_to_write(Ui& ui, const FileQuestion& q) {
  for (;;) {
    if (q.draw) q.draw();
    LineField f;
    f.row = q.row;
    f.col = q.col;
    f.max = q.max;
    f.allowed = file_name_chars(ui.ho);
    f.text = q.text;
    const EditResult r = edit_line(ui, f);
    const std::string name = TRIM(r.text);
    if (r.key == key::ESC || name.empty()) return {"", r.key};
    const std::string path = file_path_of(ui.ho.DATAPATH, name);
    const FileFound found = q.find ? q.find(path) : find_file(ui, path);
    // A missing directory or a directory of that name: nothing could be written there.
    if (found == FileFound::Unreachable) {
      error_beep(ui);
      continue;
    }
    // A No to the overwrite question asks for a name again, with the row redrawn.
    if (found == FileFound::Yes && !overwrite_question(ui, path)) continue;
    return {path, r.key};
  }
}

}  // namespace tc
