// Placeholder until the sigil family of the library is available.
#include "sigil_check.h"

#include "errors.h"

namespace nolva::cli {

SigilReport check_sigil_file(const std::string &, bool) { throw Failure("sigil support is not built yet"); }

}  // namespace nolva::cli
