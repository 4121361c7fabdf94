// `nolva sigil check --format sarif`: the findings as one SARIF 2.1.0 log
// with one run, for code-scanning tools that show them on the lines.
#ifndef NOLVA_TOOLS_SIGIL_SARIF_H
#define NOLVA_TOOLS_SIGIL_SARIF_H

#include <string>
#include <vector>

#include "sigil_check.h"

namespace nolva::cli {

// The whole log. Paths become URIs relative to `base` (the current folder)
// where they lie below it, absolute file URIs otherwise.
std::string sarif_log(const std::vector<SigilReport> &reports, const std::string &base);

// `path` as a URI reference: relative to `base` when it lies below it.
std::string path_uri(const std::string &path, const std::string &base);

}  // namespace nolva::cli

#endif
