#include "source.h"

#include <fnmatch.h>
#include <sys/stat.h>

#include <cerrno>
#include <optional>
#include <string_view>

namespace nolva::cli {

bool SchemaFilter::accepts(const std::string &schema) const {
    auto matches = [&](const std::string &pattern) {
        return ::fnmatch(pattern.c_str(), schema.c_str(), 0) == 0;
    };
    bool wanted = include.empty();
    for (const auto &pattern : include) wanted = wanted || matches(pattern);
    if (!wanted) return false;
    for (const auto &pattern : exclude) {
        if (matches(pattern)) return false;
    }
    return true;
}

namespace {

bool is_uri(std::string_view s) {
    return s.starts_with("postgresql://") || s.starts_with("postgres://");
}

}  // namespace

bool is_postgres_source(const std::string &source) {
    if (is_uri(source)) return true;
    if (source.find('=') == std::string::npos) return false;
    // Anything that names a file stays a file ("a=b.db"): a dangling link,
    // a file in a folder nolva may not search. Only a name that surely
    // exists nowhere is read as a connection string.
    struct stat st {};
    if (::lstat(source.c_str(), &st) == 0) return false;
    return errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG;
}

std::string file_stem(const std::string &path) {
    size_t slash = path.rfind('/');
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = base.rfind('.');
    if (dot != std::string::npos && dot > 0) base.erase(dot);
    return base.empty() ? path : base;
}

}  // namespace nolva::cli
