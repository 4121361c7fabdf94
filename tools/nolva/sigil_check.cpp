// `nolva sigil check`: placeholder until the sigil and diagnostics families land.
#include "commands.h"
#include "errors.h"

namespace nolva::cli {

int run_sigil(std::span<const std::string>) { throw Failure("sigil check is not built yet"); }

}  // namespace nolva::cli
