// The question for a file to write (an output file, an export, a list of refused records): a
// name typed on one line, taken beside the database unless it names a drive or directory, and
// the overwrite question when a file of that name is there.
#pragma once

#include <functional>
#include <string>

#include "common/handover.h"
#include "ui/ui.h"

namespace tc {

// What a file name may be typed with: the name letters, digits, NAMECHARS, ":", "." and "\".
std::string file_name_chars(const HANDOVER& h);

// A typed name as a DOS path: beside the database (DATAPATH) unless it names a drive or a
// directory; upper-cased.
std::string file_path_of(const std::string& DATAPATH, const std::string& typed);

enum class FileFound { Yes, No, Unreachable };

// Whether the file at a DOS path is there; Unreachable when its place cannot be reached or it is
// a directory. Other failures throw TcError for the caller's error trap.
FileFound find_file(Ui& ui, const std::string& dos_path);

// "<name> exists...Overwrite (Y/N)? " centred on row 25 with N offered; true only for Y. Keys
// other than Y, N and Enter beep. Row 25 is blank again afterwards.
bool overwrite_question(Ui& ui, const std::string& name);

struct FileQuestion {
  int row = 8;
  int col = 41;  // where the name is typed
  int max = 25;
  std::string text;  // the name offered
  // Draws the row as it should look before the name is typed (the label, the blanks). Called
  // before every attempt.
  std::function<void()> draw;
  // Looks for the file; empty: find_file. A program's error trap wraps it here.
  std::function<FileFound(const std::string& dos_path)> find;
};

struct FileAnswer {
  std::string path;  // the DOS path chosen; empty when the user gave up (Esc or an empty name)
  int key = 0;       // the key that ended the name
};

// Asks until a name is given whose place can be written and, when the file is there, the
// overwrite question is answered Y. The file itself is left alone: the caller writes it anew
// under another name and renames it into place, so a Yes followed by Esc loses nothing.
FileAnswer ask_file_to_write(Ui& ui, const FileQuestion& q);

}  // namespace tc
