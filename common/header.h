// The header file NAME.HDR: the text form of the field table, its writer and its reader.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/fieldtable.h"
#include "common/files.h"

namespace tc {

// Layout, every line ended by CR LF ("n,n" lines are decimal integers joined by single commas):
//
//   TALLYCRAFTER 4.0                  signature
//   NFIELDS,IDXPTRSIZE
//   PAGEFIELDS(1),...,PAGEFIELDS(6)
//   then per field f = 1..NFIELDS:
//     FNAME(f)                        12 characters, trailing blanks included
//     FROW(f),FCOL(f)
//     FLEN(f),FIDXLEN(f),FTYPE(f),FDEC(f)
//     FMASK(f)                        raw; an empty line when there is none
//   then, only when SCREENTEXT(0) is not empty:
//     @
//     SCREENTEXT(0) .. SCREENTEXT(19)  raw, one line each

constexpr std::string_view HEADER_SIGNATURE = "TALLYCRAFTER 4.0";
constexpr int FIELDLENMAX = 250;  // the longest field any type allows
constexpr int RECORDMAX = 3000;   // sum of FLEN over all fields
constexpr int SCREENTEXTWIDTH = 80;
constexpr std::size_t HEADERFILEMAX = 1 << 20;  // far above any real header

constexpr const char* OP_READ_HEADER = "read header";
constexpr const char* OP_WRITE_HEADER = "write header";

// The header bytes of ft. Names are padded or cut to 12 characters; a CR or LF inside a text
// line is written as a blank so that the line structure always reads back; fields beyond
// FIELDMAX are never written.
std::string format_header(const FIELDTABLE& ft);

// Fills ft from header bytes with every derived value; false on a format error, after which ft
// holds no fields (NFIELDS 0, IDXPTRSIZE 2, page counts 0, no screen text, consistent derived
// values) so nothing can index past its arrays.
//
// Reading rules: lines end at LF, with a CR just before it dropped (CR LF and lone LF both work);
// a final line without a line end still counts. Items of the signature and number lines skip
// leading blanks, end at a comma or the line end, drop trailing blanks, and lose enclosing double
// quotes. Only the first item of line 1 is checked against the signature (case matters). A number
// line must hold exactly the expected count of integers; anything else is a format error, and so
// is: NFIELDS outside 0..FIELDMAX, IDXPTRSIZE other than 2 or 4, a negative page count or page
// counts adding up to more than FIELDMAX, FROW outside 1..25, FCOL outside 1..80, FTYPE outside
// 1..6, FLEN outside 1..FIELDLENMAX, FIDXLEN or FDEC outside 0..FIELDLENMAX, a record longer than
// RECORDMAX, or the file ending before a field's four lines are all there. FINITIAL comes from the
// name line as read (before it is cut to 12). Screen text lines are cut to 80 characters; a
// missing or short "@" section, or any other line after the fields, is not an error.
bool parse_header(std::string_view bytes, FIELDTABLE& ft);

// Reads the header file at host_path into ft: false on a format error (including a file larger
// than HEADERFILEMAX); TcError (operation OP_READ_HEADER) when the file cannot be read.
bool read_header(FileSystem& fs, const std::string& host_path, FIELDTABLE& ft);

// Writes ft as the header file at host_path: written beside it, synced and renamed over it, so an
// interrupted write leaves the old header; TcError (operation OP_WRITE_HEADER) on failure.
void write_header(FileSystem& fs, const std::string& host_path, const FIELDTABLE& ft);

}  // namespace tc
