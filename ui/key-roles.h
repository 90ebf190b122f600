// The suite's default keys for the roles the keyboard layer leaves open.
#pragma once

#include "common/settings.h"

namespace tc {

// Sets every KEY_* role and CTRLPREFIX of h to the suite's defaults (the README's key table).
void set_default_key_roles(SETTINGS& h);

}  // namespace tc
