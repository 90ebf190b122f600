// Passing HANDOVER from one program to the next across exec(), in a memory file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/handover.h"

namespace tc {

// Image layout, integers little-endian:
//
//   "TCHANDOVER"  signature, 10 bytes
//   u16           HANDOVER_VERSION
//   u32           fingerprint of the member list (names, kinds, array sizes)
//   then every member in visit_handover order:
//     bool              1 byte, 0 or 1
//     int16_t           2 bytes
//     float             4 bytes, its bit pattern
//     std::string       u32 length, the bytes
//     vector<string>    u32 count, the strings
//     array<T, N>       the N elements, no count
constexpr std::string_view HANDOVER_SIGNATURE = "TCHANDOVER";
constexpr uint16_t HANDOVER_VERSION = 1;
constexpr std::size_t HANDOVERMAX = 16u << 20;  // far above any real image

constexpr const char* OP_START_PROGRAM = "start program";

// A versioned byte image of every member of HANDOVER.
std::string serialize_handover(const HANDOVER& h);
// False (with a reason) for a wrong signature, version or member list, truncation, a boolean
// other than 0 or 1, trailing bytes or an image over HANDOVERMAX; h is untouched then. Never
// allocates more than a small multiple of bytes.size().
bool deserialize_handover(std::string_view bytes, HANDOVER& h, std::string* why);

enum class Received { None, Ok, Malformed };
// Reads the hand-over named by TC_HANDOVER_FD whole, closes the descriptor and unsets the variable:
// None without the variable; Malformed (with a reason) for a descriptor that is not a number above
// 2, not open, not a regular file, unreadable, or an image deserialize_handover refuses.
Received receive_handover(HANDOVER& h, std::string* why);

// Directory of the running executable, with a trailing slash; TcError 75 when it cannot be found.
std::string program_dir();
// True when the program (a bare name such as "tc-main") is a regular executable file in the
// program directory.
bool program_exists(const std::string& program);
// Starts the program with h (argv[0] the bare name, the image in a memory file named by
// TC_HANDOVER_FD) and never returns; on failure closes the memory file, unsets the variable and
// throws TcError (operation OP_START_PROGRAM): 53 for a missing program, 75 otherwise.
[[noreturn]] void exec_program(const HANDOVER& h, const std::string& program);

}  // namespace tc
