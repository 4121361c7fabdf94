// Small helpers shared by the test suites.
#ifndef NOLVA_TEST_UTIL_H
#define NOLVA_TEST_UTIL_H

#include <string>
#include <string_view>

namespace testutil {

// A file in a fresh temporary directory, removed with the object.
class TempFile {
public:
    explicit TempFile(std::string_view contents, std::string_view name = "file");
    ~TempFile();
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;
    const std::string &path() const { return path_; }

private:
    std::string dir_;
    std::string path_;
};

// The whole contents of a file, or an empty string when it cannot be read.
std::string read_file(const std::string &path);

}  // namespace testutil

#endif
