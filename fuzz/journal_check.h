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
  if (j.data.from > j.data.length || j.data.bytes.size() != j.data.length - j.data.from)
    return "data bytes do not match their range";
  if (j.index.from > j.index.length || j.index.bytes.size() != j.index.length - j.index.from)
    return "index bytes do not match their range";
  if (format_journal(j) != bytes) return "accepted text that the writer would not make";
  return "";
}

}  // namespace tc
