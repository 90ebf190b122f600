// TC-MAIN's error trap: turns a failed file, disk or device operation into its message and a place
// to resume.
#pragma once

#include <string>

#include "common/errors.h"
#include "ui/ui.h"

namespace tc {

enum class Resume {
  MainMenu,  // a new pass of the main menu
  Retry,     // repeat the failed step
  Continue,  // carry on after the failed step
  EndProgram,
};

// A program file that is not there at transfer time: asks for the disk; Esc gives up.
Resume missing_program(Ui& ui, const std::string& program);

// Any other failure: the generic message naming the error number and the place it happened.
Resume generic_error(Ui& ui, const TcError& e, int place);

}  // namespace tc
