// The list of saved formats of one kind (label designs NAME.LBL, report formats NAME.RPT) in the
// data directory: numbered in six columns, chosen by number or typed name, with erase and rename.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/ui.h"

namespace tc {

// What the list says of its kind of format.
struct FormatListTexts {
  std::string extension;      // ".LBL"
  std::string title;          // row 2: "Select a Label"
  std::string number_prompt;  // row 23: "Enter Number of Label to load or press <Enter> to ..."
  std::string none;           // "There are no label formats on this disk"
  std::string name_prompt;    // row 23 over the typed name: "Enter name of Label design"
};

// The steps that touch the disk, each run under the program's error trap.
enum class FormatListOp { Directory, Erase, Rename };
using FormatListGuard = std::function<void(FormatListOp, const std::function<void()>&)>;

struct FormatPick {
  enum class Kind { Back, Existing, New } kind = Kind::Back;
  std::string name;  // upper-cased; Existing: a format on the disk, New: a name not in the list
};

// The list until a format is chosen or Esc (Back). `names` holds the list as last read, sorted.
FormatPick choose_format(Ui& ui, const FormatListTexts& texts, std::vector<std::string>& names,
                         const FormatListGuard& guard);

}  // namespace tc
