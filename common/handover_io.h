// Passing HANDOVER from one program to the next across exec(), in a memory file.
#pragma once

#include <string>
#include <string_view>

#include "common/handover.h"

namespace tc {

// A versioned byte image of every member of HANDOVER.
std::string serialize_handover(const HANDOVER& h);
// False (with a reason) for a wrong signature, version, truncation or trailing bytes.
bool deserialize_handover(std::string_view bytes, HANDOVER& h, std::string* why);

enum class Received { None, Ok, Malformed };
// Reads the hand-over named by TC_HANDOVER_FD and closes the descriptor.
Received receive_handover(HANDOVER& h, std::string* why);

// Directory of the running executable, with a trailing slash.
std::string program_dir();
// True when the program (e.g. "tc-main") exists in the program directory and can be run.
bool program_exists(const std::string& program);
// Starts the program with h and never returns; throws TcError when the start fails.
[[noreturn]] void exec_program(const HANDOVER& h, const std::string& program);

}  // namespace tc
