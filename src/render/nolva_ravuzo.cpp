// Library identity: lets a host that loaded the library ask which build it
// holds and whether it answers at all.
#include "render_internal.h"

const char nr_version_text[] = "3A.0";

extern "C" const char *nolva_ravuzo_abi_version(void) { return nr_version_text; }

extern "C" const char *nolva_ravuzo_ping(void) { return nr_version_text; }
