// One input through the journal reader, with its promises; shared by the fuzz target and the
// test that replays its corpus. A journal it accepts is exactly the text the writer makes of what
// was read, so nothing in it is ignored or read two ways.
#pragma once

#include <string>
#include <string_view>

#include "common/journal.h"

namespace tc {

// Empty when every promise holds, else which one broke.
inline std::string check_journal_input(std::string_view bytes) {
  const JournalRead r = parse_journal(bytes);
  if (r.found != JournalFound::ok)
    return r.found == JournalFound::refused && !r.why.empty() ? "" : "refused without a reason";
  const Journal& j = r.journal;
  if (j.kind == JournalKind::change) {
    // The slot read is exactly what the writer makes of it, and the body is as long as it says.
    const std::string slot = format_journal(j);
    const size_t at = (j.change.slot_number - 1) % 2 * CHANGE_SLOT;
    if (bytes.substr(at, CHANGE_SLOT) != slot)
      return "accepted a slot that the writer would not make";
    if (bytes.size() != 2 * CHANGE_SLOT + j.change.body_size()) return "body of another length";
    return "";
  }
  if (j.data.from > j.data.length || j.data.bytes.size() != j.data.length - j.data.from)
    return "data bytes do not match their range";
  if (j.index.from > j.index.length || j.index.bytes.size() != j.index.length - j.index.from)
    return "index bytes do not match their range";
  if (format_journal(j) != bytes) return "accepted text that the writer would not make";
  return "";
}

}  // namespace tc
