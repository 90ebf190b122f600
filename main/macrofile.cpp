// Reading the macro file NAME.KEY into the nine macro key slots.
#include "main/macrofile.h"

#include "common/errors.h"
#include "main/open.h"

namespace tc {

// Walks the bytes line by line, filling slots in order. The loop stops at the ninth slot or at the
// end of the bytes, whichever comes first, so empty input leaves every slot unassigned.
MacroKeys parse_macro_keys(std::string_view bytes) {
  MacroKeys m;
  size_t pos = 0;
  for (int n = 1; n <= MACROSLOTS && pos < bytes.size(); ++n) {
    size_t end = bytes.find('\n', pos);
    // next is fixed before end is trimmed, so the dropped CR and the LF are both skipped before
    // the following line.
    const size_t next = end == std::string_view::npos ? bytes.size() : end + 1;
    if (end == std::string_view::npos)
      end = bytes.size();
    else if (end > pos && bytes[end - 1] == '\r')
      --end;
    const std::string_view line = bytes.substr(pos, end - pos);
    m.MACROTEXT[n] = std::string(line.substr(0, MACROTEXTMAX));
    // Having a line is enough to be assigned, even an empty one.
    m.MACROKEY[n] = static_cast<int16_t>(MACROKEYBASE + n);
    pos = next;
  }
  return m;
}

MacroKeys read_macro_keys(FileSystem& fs, const std::string& host_path) {
  std::string bytes(MACROFILEMAX, '\0');
  try {
    auto f = fs.open(host_path, OpenMode::Read);
    // The buffer is resized to the count actually read, so anything past MACROFILEMAX bytes is
    // never seen.
    bytes.resize(f->read_at(0, bytes.data(), bytes.size()));
  } catch (const TcError& e) {
    // Keeps the error number but replaces the operation with OP_READ_MACROS.
    throw TcError(e.number(), OP_READ_MACROS, e.what());
  }
  return parse_macro_keys(bytes);
}

void load_macro_keys(Ui& ui, MainState& st) {
  HANDOVER& h = ui.ho;
  // Both arrays are replaced only after the whole read succeeds.
  guarded(ui, st, Op::MacroFileRead, [&] {
    const MacroKeys m = read_macro_keys(ui.fs, host_path(ui, h.KEYFILE));
    h.MACROTEXT = m.MACROTEXT;
    h.MACROKEY = m.MACROKEY;
  });
}

}  // namespace tc
