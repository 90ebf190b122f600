// READDIR, DIRSEARCH, GETCURDIR and DISKFREE on the drive table and the file seam.
#include "ui/readdir.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "common/errors.h"
#include "common/letters.h"

namespace tc {

namespace {

// Holds at most 12 name characters, so a found name always leaves at least one closing 0 in the
// buffer.
constexpr size_t kNameBuffer = 13;  // eight, a point, three and the closing 0
constexpr size_t kPathBuffer = 65;

bool dos_name_char(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  // The c != '\0' check is needed because strchr would otherwise find the string's own terminator
  // and accept a 0 byte.
  return c != '\0' && std::strchr("!#$%&'()-@^_`{}~", c) != nullptr;
}

// The 11-character form DOS compares: name padded to 8, extension to 3, "*" filled with "?".
std::string fcb_form(const std::string& s) {
  std::string f(11, ' ');
  size_t i = 0;
  auto part = [&](size_t pos, size_t end) {
    while (i < s.size() && s[i] != '.') {
      const char c = s[i++];
      if (c == '*') {
        while (pos < end) f[pos++] = '?';
        while (i < s.size() && s[i] != '.') ++i;
        break;
      }
      if (pos < end) f[pos++] = ascii_upper(c);
    }
  };
  part(0, 8);
  if (i < s.size() && s[i] == '.') {
    ++i;
    part(8, 11);
  }
  return f;
}

// 0 means the current drive and 1..26 mean A..Z. Anything else gives 0, which callers treat as an
// invalid drive.
int drive_letter(const DriveTable& dt, int drive) {
  if (drive == 0) return dt.current();
  if (drive >= 1 && drive <= 26) return 'A' + drive - 1;
  return 0;
}

}  // namespace

DriveTable drives_of(const SETTINGS& h) {
  // An empty CURDRIVE falls back to drive C.
  return DriveTable(h.DRIVES, h.CURDRIVE.empty() ? 'C' : h.CURDRIVE[0]);
}

std::string host_path(Ui& ui, const std::string& dos_path) {
  return drives_of(ui.settings).resolve(ui.fs, dos_path);
}

int dos_result(int error_number) {
  switch (error_number) {
    case ERR_DISK_NOT_READY:
      return DOS_NOT_READY;
    case ERR_MEDIA:
      return DOS_DATA_ERROR;
    case ERR_DEVICE_IO:
    case ERR_DEVICE_FAULT:
      return DOS_GENERAL_FAILURE;
    case ERR_FILE_NOT_FOUND:
      return DOS_FILE_NOT_FOUND;
    case ERR_PATH_NOT_FOUND:
      return DOS_PATH_NOT_FOUND;
    default:
      // Any error not listed here, for example a full disk, is reported to DOS callers as access
      // denied.
      return DOS_ACCESS_DENIED;
  }
}

bool is_dos_name(const std::string& name) {
  const size_t dot = name.find('.');
  const std::string base = name.substr(0, dot);
  const std::string ext = dot == std::string::npos ? std::string{} : name.substr(dot + 1);
  // "NAME." fails here, and so do ".profile" and names longer than 8.3. In "A.B.C", the second dot
  // lands in the extension and fails the character check.
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  if (dot != std::string::npos && ext.empty()) return false;
  return std::all_of(base.begin(), base.end(), dos_name_char) &&
         std::all_of(ext.begin(), ext.end(), dos_name_char);
}

// Compares the two 11-character forms position by position, where '?' in the pattern accepts
// anything. "*.*" becomes all '?' and matches every name.
bool dos_match(const std::string& pattern, const std::string& name) {
  const std::string p = fcb_form(pattern), n = fcb_form(name);
  for (size_t i = 0; i < p.size(); ++i)
    if (p[i] != '?' && p[i] != n[i]) return false;
  return true;
}

void DIRSEARCH(Ui& ui, const std::string& pattern, int& attribute, std::string& name, int mode,
               int& result) {
  DirSearchState& s = ui.dirsearch;
  // Mode 1 collects every match at once and returns the first. Mode 2 returns the next one from
  // that list. Any other mode is an invalid function and leaves the list alone.
  if (mode == 1) {
    s = {};
    std::string dir, want;
    split_dos_path(pattern, dir, want);
    try {
      const std::string host = drives_of(ui.settings).resolve_dir(ui.fs, dir);
      std::set<std::string> seen;
      for (const auto& e : ui.fs.list(host)) {
        // Directories are found only when the caller's attribute asks for them.
        if (e.is_dir && (attribute & ATTR_DIRECTORY) == 0) continue;
        if (!is_dos_name(e.name) || !dos_match(want, e.name)) continue;
        // Two host names differing only in case are one name to DOS.
        const std::string up = ascii_upper(e.name);
        if (!seen.insert(up).second) continue;
        s.found.push_back({up, e.is_dir ? ATTR_DIRECTORY : ATTR_ARCHIVE});
      }
    } catch (const TcError& e) {
      result = dos_result(e.number());
      return;
    }
    if (s.found.empty()) {
      result = DOS_FILE_NOT_FOUND;
      return;
    }
  } else if (mode != 2) {
    result = DOS_INVALID_FUNCTION;
    return;
  }
  if (s.next >= s.found.size()) {
    result = DOS_NO_MORE_FILES;
    return;
  }
  const auto& f = s.found[s.next++];
  // The name is padded to at least 13 characters, then gets the match followed by 0s up to 13.
  if (name.size() < kNameBuffer) name.resize(kNameBuffer, ' ');
  for (size_t i = 0; i < kNameBuffer; ++i) name[i] = i < f.name.size() ? f.name[i] : '\0';
  // Only the low byte of the caller's attribute is replaced; bits above it are kept.
  attribute = (attribute & ~0xFF) | f.attribute;
  result = 0;
}

void READDIR(Ui& ui, const std::string& pattern, std::array<std::string, MAXNAMES + 1>& names,
             int& count, const std::string& extension) {
  int mode = 1;
  count = 0;
  for (;;) {
    std::string name(kNameBuffer, ' ');
    int attribute = 0;
    int result = 0;
    DIRSEARCH(ui, pattern, attribute, name, mode, result);
    // Cut at the first 0, so name holds just the match, whatever the result.
    name = name.substr(0, name.find('\0'));
    if (result != 0) return;
    ++count;
    // An empty extension would occur at once and leave no name at all.
    if (!extension.empty()) name = name.substr(0, name.find(extension));
    // names[0] is never written: the first match goes to names[1] and the count stops at MAXNAMES.
    // For example, extension ".DAT" turns "REPORT.DAT" into "REPORT"; a name without it stays
    // whole.
    names[static_cast<size_t>(count)] = name;
    if (count >= MAXNAMES) return;
    mode = 2;
  }
}

void GETCURDIR(Ui& ui, int& drive, std::string& path, int& result) {
  const DriveTable dt = drives_of(ui.settings);
  const int letter = drive_letter(dt, drive);
  if (letter == 0 || !dt.mapped(static_cast<char>(letter))) {
    result = DOS_INVALID_DRIVE;
  } else {
    // Every drive's current directory is its root: relative DOS paths start there too.
    const std::string current;
    // The path is padded to at least 65 characters, with the directory text written at its start
    // and closed by a 0.
    if (path.size() < kPathBuffer) path.resize(kPathBuffer, ' ');
    std::copy(current.begin(), current.end(), path.begin());
    path[current.size()] = '\0';
    result = 0;
  }
  // drive comes back as the current drive's number (C gives 3), even when the requested drive was
  // invalid.
  drive = dt.current() - 'A' + 1;
}

double DISKFREE(Ui& ui, int drive) {
  const DriveTable dt = drives_of(ui.settings);
  const int letter = drive_letter(dt, drive);
  // An unmapped drive, or one whose free space cannot be read, reports 0 bytes rather than an
  // error.
  if (letter == 0 || !dt.mapped(static_cast<char>(letter))) return 0;
  try {
    return static_cast<double>(ui.fs.free_bytes(dt.host_root(static_cast<char>(letter))));
  } catch (const TcError&) {
    return 0;
  }
}

}  // namespace tc
