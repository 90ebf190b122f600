// The macro file NAME.KEY: its reader and the loading of the nine macro keys of a database.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/files.h"
#include "common/handover.h"
#include "main/ctc.h"
#include "ui/ui.h"

namespace tc {

// Nine lines, line n holding MACROTEXT(n) raw in key-name notation (possibly empty), each ended
// by CR LF; nothing else:
//
//   DONE<ENTER> CR LF        F1 types DONE and Enter
//   CR LF                    F2 assigned, plays nothing
//   ...                      up to line 9
//
// A slot whose line is missing (the file ended) is unassigned: empty text, MACROKEY 0. A slot
// whose line exists is assigned: MACROKEY = 314 + n, the code of its function key.

constexpr int MACROTEXTMAX = 250;                // the longest macro text the set-up screen enters
constexpr std::size_t MACROFILEMAX = 64 * 1024;  // a real file is nine short lines
constexpr int MACROKEYBASE = 314;                // F1 is 315
constexpr const char* OP_READ_MACROS = "read macro file";

struct MacroKeys {
  std::array<std::string, MACROSLOTS + 1> MACROTEXT{};  // 1..9
  std::array<int16_t, MACROSLOTS + 1> MACROKEY{};       // 1..9
};

// The macro keys in the bytes of a macro file. Lines end at LF, with a CR just before it dropped
// (CR LF and a lone LF both work); a last line without a line end still counts. Lines after the
// ninth are ignored; a longer text than MACROTEXTMAX is cut to it.
MacroKeys parse_macro_keys(std::string_view bytes);

// The macro keys in the file at host_path (its first MACROFILEMAX bytes); TcError with operation
// OP_READ_MACROS when the file is missing or cannot be read.
MacroKeys read_macro_keys(FileSystem& fs, const std::string& host_path);

// Fills MACROTEXT and MACROKEY from the macro file KEYFILE of the current database. A missing or
// unreadable file goes to the error trap, which clears all nine slots.
void load_macro_keys(Ui& ui, MainState& st);

}  // namespace tc
