// HANDOVER: the state record the programs of the suite pass to one another across exec().
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/fieldtable.h"

namespace tc {

constexpr int MACROSLOTS = 9;

// A printer sink: output appended to a host file, or piped to a command run without a shell.
struct PrinterSink {
  std::string file;               // host path; used when argv is empty
  std::vector<std::string> argv;  // command and its arguments
  bool cp437 = false;             // text as code page 437 bytes, for a real printer; else UTF-8
};

struct HANDOVER {
  // ---- Group 1: suite constants, set by the start-up program.
  bool STARTMARK = false;

  // Keys for the roles the suite leaves open (codes as GETINKEY returns them).
  int16_t KEY_SAVE = 0;        // the save key besides F10 (F10 itself: Ctrl-W arrives as F10)
  int16_t KEY_QUICKLABEL = 0;  // print a quick label (an ordinary key: the editor ends on it)
  int16_t KEY_MACROSETUP = 0;
  int16_t KEY_CLEAR = 0;       // clear a masked field
  int16_t KEY_COPYREC = 0;     // copy the record number
  int16_t KEY_COPYFIELD = 0;   // copy the field text
  int16_t KEY_PASTEREC = 0;    // paste the record number
  int16_t KEY_PASTEFIELD = 0;  // paste the field text
  int16_t KEY_FIND1 = 0;
  int16_t KEY_FIND2 = 0;
  int16_t KEY_SCREENDUMP = 0;
  int16_t KEY_SHELL = 0;
  int16_t KEY_MOVE100FWD = 0;
  int16_t KEY_MOVE100BACK = 0;
  int16_t KEY_FIELD = 0;  // the editor's field key
  int16_t KEY_REPLICATE = 0;
  int16_t KEY_ERASE2 = 0;  // the definition editor's second erase-to-end key
  std::string CTRLPREFIX;  // control-prefix character of the key-name notation

  // Colour roles: foreground + 16 x background, bit 7 blinking.
  int16_t LABELCOLOR = 0, VALUECOLOR = 0, MENUCOLOR = 0, FRAMECOLOR = 0, SHADOWCOLOR = 0,
          PROMPTCOLOR = 0, BOXCOLOR = 0, NOTICECOLOR = 0, ANSWERCOLOR = 0, STATUSCOLOR = 0,
          FIELDLABELCOLOR = 0, WARNCOLOR = 0, CLOCKCOLOR = 0, HIDDENCOLOR = 0, EXITFG = 0,
          EXITBG = 0, REMINDERCOLOR = 0, BOXDRAWCOLOR = 0, ERASECOLOR = 0;
  bool BOXFRAME = true;
  bool SHADOWON = true;
  bool SOUNDON = true;

  // Character classes, combined by editors into their allowed sets.
  std::string LETTERS, DIGITS, NAMECHARS, PUNCTUATION;
  int16_t FILLCHAR = ' ';
  int16_t LINECHAR = ' ';
  int16_t DELMARK = 0;
  std::string TITLELINE;
  std::string MSGSUFFIX;
  int16_t SAVEINTERVAL = 5;
  std::string IDXPATH;
  bool PRNAUTOLF = false;
  std::string REGULARCODE, TWELVECODE, COMPRESSEDCODE, LPI6CODE, LPI8CODE;
  int16_t PRNWIDTH = 80;
  std::string CANCELKEY;
  bool AUTOADVANCE = false;
  // The criteria help panel the label program shows beside its record selection: 18 lines.
  std::vector<std::string> CRITERIAHELP;

  // Sub-function codes passed in SUBFUNC (0 for TC-DEF means define a new database).
  int16_t SUBF_CHANGE = 0, SUBF_IMPORT = 0, SUBF_EXPORT = 0, SUBF_CLONE = 0;
  std::array<int16_t, 4> SUBF_SEARCH{};

  // Output defaults of the number formatter.
  bool DEF_DOLLAR = false, DEF_COMMAS = false, DEF_PARENS = false, DEF_NOZEROS = false;
  int16_t DEF_JUSTIFY = 0;
  int16_t DEF_PARENOPEN = 0, DEF_PARENCLOSE = 0;

  // Display switches.
  bool FRAMES = false;
  bool PLAINVIDEO = false;
  int16_t SNOWCHECK = 0;

  // Platform: drive letters to host directories, printers, serial devices.
  std::vector<std::string> DRIVES;  // "C=/host/dir", one per mapped letter
  std::string CURDRIVE = "C";
  std::array<PrinterSink, 3> PRINTERS{};   // LPT1..LPT3
  std::vector<std::string> SERIALDEVICES;  // "COM1=/dev/ttyS0"
  bool MONOCHROME = false;

  // ---- Group 2: the current database.
  std::string DATAPATH;
  std::string DBNAME;
  bool DBOPEN = false;
  std::string DTAFILE, HDRFILE, KEYFILE, QLBFILE, SRTFILE, IDXFILE, BASENAME;
  FIELDTABLE FT;
  float RECCOUNT = 0;
  bool REINDEX = false;
  int16_t LASTSORTFIELD = -1;
  int16_t LASTSORTDIR = 1;
  std::array<std::string, MACROSLOTS + 1> MACROTEXT{};  // 1..9
  std::array<int16_t, MACROSLOTS + 1> MACROKEY{};       // 1..9
  int16_t MACROCOUNT = MACROSLOTS;
  std::vector<std::string> QUICKLABELS;

  // ---- Group 2b: label and printer settings.
  int16_t ACROSS = 1, LABELWIDTH = 35, LINESDOWN = 6, LABELSPARE = 1, LABELLINES = 5, TABPOS = 0;
  int16_t TOPMARGIN = 0;
  int16_t PRNPORT = 0;
  std::string PRNINITTEXT, PRNINIT;

  // ---- Group 3: requests and the last key.
  int16_t SUBFUNC = 0;
  std::string CREATENAME;
  bool CREATEREQ = false;
  bool HDRCHANGED = false;
  bool LISTREQ = false;
  bool FINDREQ = false;
  bool REPEATCHOICE = false;
  std::string CHOICEKEY;
  std::string RETURNPROG;
  int16_t KEYCODE = 0;
};

// Rebuilds the six file names and the base name from DATAPATH, DBNAME and IDXPATH.
void rebuild_file_names(HANDOVER& h);

// The letters of names (databases, fields, label formats, files): those of LETTERS below code
// 128. Names stay ASCII: they are DOS file names and entries of the header file.
std::string name_letters(const HANDOVER& h);

// Calls v(name, member) for every member, in one fixed order: the serialiser, the reader and the
// round-trip test all walk this one list.
template <class H, class V>
void visit_handover(H& h, V&& v) {
  v("STARTMARK", h.STARTMARK);
  v("KEY_SAVE", h.KEY_SAVE);
  v("KEY_QUICKLABEL", h.KEY_QUICKLABEL);
  v("KEY_MACROSETUP", h.KEY_MACROSETUP);
  v("KEY_CLEAR", h.KEY_CLEAR);
  v("KEY_COPYREC", h.KEY_COPYREC);
  v("KEY_COPYFIELD", h.KEY_COPYFIELD);
  v("KEY_PASTEREC", h.KEY_PASTEREC);
  v("KEY_PASTEFIELD", h.KEY_PASTEFIELD);
  v("KEY_FIND1", h.KEY_FIND1);
  v("KEY_FIND2", h.KEY_FIND2);
  v("KEY_SCREENDUMP", h.KEY_SCREENDUMP);
  v("KEY_SHELL", h.KEY_SHELL);
  v("KEY_MOVE100FWD", h.KEY_MOVE100FWD);
  v("KEY_MOVE100BACK", h.KEY_MOVE100BACK);
  v("KEY_FIELD", h.KEY_FIELD);
  v("KEY_REPLICATE", h.KEY_REPLICATE);
  v("KEY_ERASE2", h.KEY_ERASE2);
  v("CTRLPREFIX", h.CTRLPREFIX);
  v("LABELCOLOR", h.LABELCOLOR);
  v("VALUECOLOR", h.VALUECOLOR);
  v("MENUCOLOR", h.MENUCOLOR);
  v("FRAMECOLOR", h.FRAMECOLOR);
  v("SHADOWCOLOR", h.SHADOWCOLOR);
  v("PROMPTCOLOR", h.PROMPTCOLOR);
  v("BOXCOLOR", h.BOXCOLOR);
  v("NOTICECOLOR", h.NOTICECOLOR);
  v("ANSWERCOLOR", h.ANSWERCOLOR);
  v("STATUSCOLOR", h.STATUSCOLOR);
  v("FIELDLABELCOLOR", h.FIELDLABELCOLOR);
  v("WARNCOLOR", h.WARNCOLOR);
  v("CLOCKCOLOR", h.CLOCKCOLOR);
  v("HIDDENCOLOR", h.HIDDENCOLOR);
  v("EXITFG", h.EXITFG);
  v("EXITBG", h.EXITBG);
  v("REMINDERCOLOR", h.REMINDERCOLOR);
  v("BOXDRAWCOLOR", h.BOXDRAWCOLOR);
  v("ERASECOLOR", h.ERASECOLOR);
  v("BOXFRAME", h.BOXFRAME);
  v("SHADOWON", h.SHADOWON);
  v("SOUNDON", h.SOUNDON);
  v("LETTERS", h.LETTERS);
  v("DIGITS", h.DIGITS);
  v("NAMECHARS", h.NAMECHARS);
  v("PUNCTUATION", h.PUNCTUATION);
  v("FILLCHAR", h.FILLCHAR);
  v("LINECHAR", h.LINECHAR);
  v("DELMARK", h.DELMARK);
  v("TITLELINE", h.TITLELINE);
  v("MSGSUFFIX", h.MSGSUFFIX);
  v("SAVEINTERVAL", h.SAVEINTERVAL);
  v("IDXPATH", h.IDXPATH);
  v("PRNAUTOLF", h.PRNAUTOLF);
  v("REGULARCODE", h.REGULARCODE);
  v("TWELVECODE", h.TWELVECODE);
  v("COMPRESSEDCODE", h.COMPRESSEDCODE);
  v("LPI6CODE", h.LPI6CODE);
  v("LPI8CODE", h.LPI8CODE);
  v("PRNWIDTH", h.PRNWIDTH);
  v("CANCELKEY", h.CANCELKEY);
  v("AUTOADVANCE", h.AUTOADVANCE);
  v("CRITERIAHELP", h.CRITERIAHELP);
  v("SUBF_CHANGE", h.SUBF_CHANGE);
  v("SUBF_IMPORT", h.SUBF_IMPORT);
  v("SUBF_EXPORT", h.SUBF_EXPORT);
  v("SUBF_CLONE", h.SUBF_CLONE);
  v("SUBF_SEARCH", h.SUBF_SEARCH);
  v("DEF_DOLLAR", h.DEF_DOLLAR);
  v("DEF_COMMAS", h.DEF_COMMAS);
  v("DEF_PARENS", h.DEF_PARENS);
  v("DEF_NOZEROS", h.DEF_NOZEROS);
  v("DEF_JUSTIFY", h.DEF_JUSTIFY);
  v("DEF_PARENOPEN", h.DEF_PARENOPEN);
  v("DEF_PARENCLOSE", h.DEF_PARENCLOSE);
  v("FRAMES", h.FRAMES);
  v("PLAINVIDEO", h.PLAINVIDEO);
  v("SNOWCHECK", h.SNOWCHECK);
  v("DRIVES", h.DRIVES);
  v("CURDRIVE", h.CURDRIVE);
  for (int i = 0; i < 3; ++i) {
    v("PRINTERS.file", h.PRINTERS[i].file);
    v("PRINTERS.argv", h.PRINTERS[i].argv);
    v("PRINTERS.cp437", h.PRINTERS[i].cp437);
  }
  v("SERIALDEVICES", h.SERIALDEVICES);
  v("MONOCHROME", h.MONOCHROME);

  v("DATAPATH", h.DATAPATH);
  v("DBNAME", h.DBNAME);
  v("DBOPEN", h.DBOPEN);
  v("DTAFILE", h.DTAFILE);
  v("HDRFILE", h.HDRFILE);
  v("KEYFILE", h.KEYFILE);
  v("QLBFILE", h.QLBFILE);
  v("SRTFILE", h.SRTFILE);
  v("IDXFILE", h.IDXFILE);
  v("BASENAME", h.BASENAME);
  v("NFIELDS", h.FT.NFIELDS);
  v("IDXPTRSIZE", h.FT.IDXPTRSIZE);
  v("PAGEFIELDS", h.FT.PAGEFIELDS);
  v("SCREENTEXT", h.FT.SCREENTEXT);
  v("FNAME", h.FT.FNAME);
  v("FTYPE", h.FT.FTYPE);
  v("FLEN", h.FT.FLEN);
  v("FDEC", h.FT.FDEC);
  v("FIDXLEN", h.FT.FIDXLEN);
  v("FMASK", h.FT.FMASK);
  v("FROW", h.FT.FROW);
  v("FCOL", h.FT.FCOL);
  v("FINITIAL", h.FT.FINITIAL);
  v("FKEYPOS", h.FT.FKEYPOS);
  v("RECLEN", h.FT.RECLEN);
  v("IDXENTRYLEN", h.FT.IDXENTRYLEN);
  v("NPAGES", h.FT.NPAGES);
  v("NLISTPAGES", h.FT.NLISTPAGES);
  v("HASMASKS", h.FT.HASMASKS);
  v("RECCOUNT", h.RECCOUNT);
  v("REINDEX", h.REINDEX);
  v("LASTSORTFIELD", h.LASTSORTFIELD);
  v("LASTSORTDIR", h.LASTSORTDIR);
  v("MACROTEXT", h.MACROTEXT);
  v("MACROKEY", h.MACROKEY);
  v("MACROCOUNT", h.MACROCOUNT);
  v("QUICKLABELS", h.QUICKLABELS);

  v("ACROSS", h.ACROSS);
  v("LABELWIDTH", h.LABELWIDTH);
  v("LINESDOWN", h.LINESDOWN);
  v("LABELSPARE", h.LABELSPARE);
  v("LABELLINES", h.LABELLINES);
  v("TABPOS", h.TABPOS);
  v("TOPMARGIN", h.TOPMARGIN);
  v("PRNPORT", h.PRNPORT);
  v("PRNINITTEXT", h.PRNINITTEXT);
  v("PRNINIT", h.PRNINIT);

  v("SUBFUNC", h.SUBFUNC);
  v("CREATENAME", h.CREATENAME);
  v("CREATEREQ", h.CREATEREQ);
  v("HDRCHANGED", h.HDRCHANGED);
  v("LISTREQ", h.LISTREQ);
  v("FINDREQ", h.FINDREQ);
  v("REPEATCHOICE", h.REPEATCHOICE);
  v("CHOICEKEY", h.CHOICEKEY);
  v("RETURNPROG", h.RETURNPROG);
  v("KEYCODE", h.KEYCODE);
}

}  // namespace tc
