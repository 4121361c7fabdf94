// How a SOURCE that is written as a URL ("scheme://user:password@host/db")
// is shown in messages: rebuilt from its parsed parts (scheme, user, host,
// port, path), so that a password or a query string never appears, whatever
// characters it holds.
#ifndef NOLVA_TOOLS_SOURCE_DISPLAY_H
#define NOLVA_TOOLS_SOURCE_DISPLAY_H

#include <string>
#include <string_view>

namespace nolva::cli {

// The scheme of `text` when it starts like a URL ("mysql" for
// "mysql://..."), else empty.
std::string url_scheme(std::string_view text);

// `url` as it may be shown: "scheme://user@host:port/path". The password,
// the query ("?...") and the fragment are left out, and so is anything that
// cannot be told apart from them.
std::string display_url(std::string_view url);

}  // namespace nolva::cli

#endif
