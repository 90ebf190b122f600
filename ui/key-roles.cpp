// The suite's default key table.
#include "ui/key-roles.h"

#include "ui/keys.h"

namespace tc {

void set_default_key_roles(SETTINGS& h) {
  h.KEY_SAVE = key::F10;  // Ctrl-W and Ctrl-J reach the programs as F10 as well
  h.KEY_QUICKLABEL = 12;  // Ctrl-L
  h.KEY_MACROSETUP = key::alt('K');
  h.KEY_CLEAR = key::CTRL_HOME;
  h.KEY_COPYREC = key::alt('U');
  h.KEY_COPYFIELD = key::alt('O');
  h.KEY_PASTEREC = key::alt('Y');
  h.KEY_PASTEFIELD = key::alt('V');
  h.KEY_FIND1 = key::ALT_F;
  h.KEY_FIND2 = key::alt('S');  // Alt-digits come as F-keys on most terminals
  h.KEY_SCREENDUMP = key::alt('W');
  h.KEY_SHELL = key::alt('Z');
  h.KEY_MOVE100FWD = key::CTRL_PGDN;
  h.KEY_MOVE100BACK = key::CTRL_PGUP;
  h.KEY_FIELD = 15;      // Ctrl-O
  h.KEY_REPLICATE = 18;  // Ctrl-R
  h.KEY_ERASE2 = 11;     // Ctrl-K
  h.CTRLPREFIX.assign(1, '^');
}

}  // namespace tc
