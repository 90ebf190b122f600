// Choosing a database: the data drive dialog, the database list, creating, destroying, renaming.
#pragma once

#include <string>
#include <vector>

#include "main/ctc.h"
#include "ui/ui.h"

namespace tc {

// The data letter proposed on a current drive (1 = A, 2 = B, ...): A gives B, B gives A, any
// later drive itself; "?" for a drive number outside A to Z.
char proposed_drive(int drive);

// Ascending character-code order by bubble sort: passes 1 to count-1, in pass i positions 1 to
// count-i, neighbours swapped when the later name compares lower.
void sort_names(std::vector<std::string>& names);

// The databases of DATAPATH: names of the .HDR files without the extension, at most MAXNAMES,
// sorted. An empty list when the directory cannot be read.
std::vector<std::string> list_databases(Ui& ui);

// Asks for the data drive and path and sets DATAPATH; a typed path is probed with the file
// "pathtest". Returns the database list, or another place after Esc (FROMLIST: the list; else the
// quit dialog, then the dialog again).
Place data_drive_dialog(Ui& ui, MainState& st);

// Shows the databases of DATAPATH and handles the list's keys, destroy and rename included.
// Returns OpenDatabase with DBNAME set, the data drive dialog, or where creating leads.
Place database_list(Ui& ui, MainState& st);

// Takes a typed name (trailing blanks dropped, a-z upper-cased) as DBNAME and CREATENAME. A name
// among `names` opens that database (OpenDatabase); otherwise TC-DEF is started to define it, and
// when the user gives that up the database list comes back.
Place create_database(Ui& ui, MainState& st, const std::string& typed,
                      const std::vector<std::string>& names);

// Start-up with CREATEREQ: CREATENAME among the databases of DATAPATH is opened, else defined.
Place create_requested(Ui& ui, MainState& st);

// The list's Alt-E: asks for a number and a Y, then deletes that database's files.
void destroy(Ui& ui, MainState& st, const std::vector<std::string>& names);
// The list's Alt-R: asks for a number and a new name, then renames that database's files.
void rename(Ui& ui, MainState& st, const std::vector<std::string>& names);

// Deletes HDRFILE, DTAFILE, IDXFILE, SRTFILE and KEYFILE of DBNAME in this order; a file that
// cannot be deleted is skipped silently. The .QLB file stays. Nothing is deleted, after a
// message, while another session has the database open.
void destroy_database_files(Ui& ui, MainState& st);
// Renames the files of database `from` in DATAPATH to `to`: .DTA, .HDR, .IDX, .SRT, .KEY, .QLB in
// this order, and the index in IDXPATH when one is set; a file the database does not have is
// skipped. All or none: when a file of the new name exists, when another session has either
// name open, or when a rename fails (the ones done are then undone), a message says why and the
// names stay as they were.
void rename_database_files(Ui& ui, MainState& st, const std::string& from, const std::string& to);

// The drive just chosen (DATAPATH) must have its directory: an unmapped drive, or one whose
// directory is gone, goes to the error trap (drive check), which says it is not ready and leads
// to the dialog again.
void drive_check(Ui& ui, MainState& st);
// Creates the empty file DATAPATH + "pathtest", closes it, opens it for reading and closes it
// again. A failure goes to the error trap (path probe), which leads to the dialog again.
void path_probe(Ui& ui, MainState& st);

}  // namespace tc
