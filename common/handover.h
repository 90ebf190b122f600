// HANDOVER: the state record the programs of the suite pass to one another across exec().
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "common/fieldtable.h"
#include "common/macros.h"
#include "common/settings.h"

namespace tc {

// The record's own members, after the settings, as one table in hand-over order (see
// TC_SETTINGS_MEMBERS).
#define TC_HANDOVER_MEMBERS(X)                     \
  X(std::string, DATAPATH, {})                     \
  X(std::string, DBNAME, {})                       \
  X(bool, DBOPEN, false)                           \
  X(std::string, DTAFILE, {})                      \
  X(std::string, HDRFILE, {})                      \
  X(std::string, KEYFILE, {})                      \
  X(std::string, QLBFILE, {})                      \
  X(std::string, SRTFILE, {})                      \
  X(std::string, IDXFILE, {})                      \
  X(std::string, BASENAME, {})                     \
  X(FIELDTABLE, FT, {})                            \
  X(float, RECCOUNT, 0)                            \
  X(bool, REINDEX, false)                          \
  X(int16_t, LASTSORTFIELD, -1)                    \
  X(int16_t, LASTSORTDIR, 1)                       \
  X(MacroTextSlots, MACROTEXT, {})                 \
  X(MacroKeySlots, MACROKEY, {})                   \
  X(int16_t, MACROCOUNT, MACROSLOTS)               \
  X(std::vector<std::string>, QUICKLABELS, {})     \
  /* ---- Group 2b: label and printer settings. */ \
  X(int16_t, ACROSS, 1)                            \
  X(int16_t, LABELWIDTH, 35)                       \
  X(int16_t, LINESDOWN, 6)                         \
  X(int16_t, LABELSPARE, 1)                        \
  X(int16_t, LABELLINES, 5)                        \
  X(int16_t, TABPOS, 0)                            \
  X(int16_t, TOPMARGIN, 0)                         \
  X(int16_t, PRNPORT, 0)                           \
  X(std::string, PRNINITTEXT, {})                  \
  X(std::string, PRNINIT, {})                      \
  /* ---- Group 3: requests and the last key. */   \
  X(int16_t, SUBFUNC, 0)                           \
  X(std::string, CREATENAME, {})                   \
  X(bool, CREATEREQ, false)                        \
  X(bool, HDRCHANGED, false)                       \
  X(bool, LISTREQ, false)                          \
  X(bool, FINDREQ, false)                          \
  X(bool, REPEATCHOICE, false)                     \
  X(std::string, CHOICEKEY, {})                    \
  X(std::string, RETURNPROG, {})                   \
  X(int16_t, KEYCODE, 0)

// The suite's settings, then the current database, the label settings and the requests.
struct HANDOVER : SETTINGS {
  TC_HANDOVER_MEMBERS(TC_DECLARE_MEMBER)
};

// Rebuilds the six file names and the base name from DATAPATH, DBNAME and IDXPATH.
void rebuild_file_names(HANDOVER& h);

// The letters of names (databases, fields, label formats, files): those of LETTERS below code
// 128. Names stay ASCII: they are DOS file names and entries of the header file.
std::string name_letters(const HANDOVER& h);

// The characters record entry takes in C, T and masked (U) fields.
std::string text_chars(const HANDOVER& h);

// Calls v(name, member) for every member of the field table, in one fixed order.
template <class F, class V>
void visit_fieldtable(F& ft, V&& v) {
  v("NFIELDS", ft.NFIELDS);
  v("IDXPTRSIZE", ft.IDXPTRSIZE);
  v("PAGEFIELDS", ft.PAGEFIELDS);
  v("SCREENTEXT", ft.SCREENTEXT);
  v("FNAME", ft.FNAME);
  v("FTYPE", ft.FTYPE);
  v("FLEN", ft.FLEN);
  v("FDEC", ft.FDEC);
  v("FIDXLEN", ft.FIDXLEN);
  v("FMASK", ft.FMASK);
  v("FROW", ft.FROW);
  v("FCOL", ft.FCOL);
  v("FINITIAL", ft.FINITIAL);
  v("FKEYPOS", ft.FKEYPOS);
  v("RECLEN", ft.RECLEN);
  v("IDXENTRYLEN", ft.IDXENTRYLEN);
  v("NPAGES", ft.NPAGES);
  v("NLISTPAGES", ft.NLISTPAGES);
  v("HASMASKS", ft.HASMASKS);
}

// Calls v(name, member) for every member of a printer sink.
template <class P, class V>
void visit_printer_sink(P& p, V&& v) {
  v("PRINTERS.file", p.file);
  v("PRINTERS.argv", p.argv);
  v("PRINTERS.cp437", p.cp437);
}

// One member of the walk: the field table and the printer sinks are walked member by member.
template <class M, class V>
void visit_handover_member(const char* name, M& m, V& v) {
  using T = std::remove_const_t<M>;
  if constexpr (std::is_same_v<T, FIELDTABLE>) {
    visit_fieldtable(m, v);
  } else if constexpr (std::is_same_v<T, PrinterSinks>) {
    for (auto& p : m) visit_printer_sink(p, v);
  } else {
    v(name, m);
  }
}

// Calls v(name, member) for every member, in the order of the two tables: the serialiser, the
// reader and the round-trip test all walk this one list.
template <class H, class V>
void visit_handover(H& h, V&& v) {
#define TC_VISIT_MEMBER(type, name, init) visit_handover_member(#name, h.name, v);
  TC_SETTINGS_MEMBERS(TC_VISIT_MEMBER)
  TC_HANDOVER_MEMBERS(TC_VISIT_MEMBER)
#undef TC_VISIT_MEMBER
}

}  // namespace tc
