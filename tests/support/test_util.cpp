/*
 * Creates a named file holding the given bytes inside a fresh mkdtemp directory and removes both
 * on destruction. read_file reads a whole file in binary mode.
 */
#include "support/test_util.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace testutil {

TempFile::TempFile(std::string_view contents, std::string_view name) {
    std::string templ = "/tmp/nolva-test-XXXXXX";
    // mkdtemp replaces the trailing XXXXXX in place, so templ holds the created directory's path
    // afterwards.
    if (mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = templ;
    path_ = dir_ + "/" + std::string(name);
    std::ofstream out(path_, std::ios::binary);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
}

TempFile::~TempFile() {
    // The file goes first because rmdir removes only an empty directory.
    std::remove(path_.c_str());
    rmdir(dir_.c_str());
}

std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

}  // namespace testutil
