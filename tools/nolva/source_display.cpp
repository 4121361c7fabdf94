#include "source_display.h"

namespace nolva::cli {

namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The part of `s` before the first of `stops`.
std::string_view until_any(std::string_view s, std::string_view stops) {
    return s.substr(0, s.find_first_of(stops));
}

}  // namespace

std::string url_scheme(std::string_view text) {
    size_t i = 0;
    if (text.empty() || !is_alpha(text[0])) return {};
    while (i < text.size() && (is_alpha(text[i]) || is_digit(text[i]) || text[i] == '+' || text[i] == '-' ||
                               text[i] == '.')) {
        ++i;
    }
    if (text.substr(i, 3) != "://") return {};
    return std::string(text.substr(0, i));
}

std::string display_url(std::string_view url) {
    std::string scheme = url_scheme(url);
    if (scheme.empty()) return "(connection string)";
    std::string_view rest = url.substr(scheme.size() + 3);
    // The user info ends at the last "@": a password may hold "@", "/", "?"
    // or ":" unencoded, and all of it must stay on the left of the cut. When
    // the "@" belonged to a later part, less is shown, never more.
    std::string_view user, place = rest;
    size_t at = rest.rfind('@');
    if (at != std::string_view::npos) {
        user = until_any(rest.substr(0, at), ":/?#;");
        place = rest.substr(at + 1);
    }
    std::string_view authority = until_any(place, "/?#;");
    std::string_view path = until_any(place.substr(authority.size()), "?#;");
    std::string shown = scheme + "://";
    if (!user.empty()) {
        shown += user;
        shown += '@';
    }
    shown += authority;  // host and port: they cannot hold the password any more
    shown += path;
    return shown;
}

}  // namespace nolva::cli
