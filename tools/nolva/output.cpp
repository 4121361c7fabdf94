#include "output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "errors.h"
#include "input_file.h"
#include "temp_cleanup.h"

namespace nolva::cli {

namespace {

std::string folder_of(const std::string &path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// `path` with every symbolic link along its last component followed (the
// link's target may not exist yet: it is then created). Throws Failure on a
// loop of links.
std::string follow_links(const std::string &path, const std::string &shown) {
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        std::string link(PATH_MAX, '\0');
        ssize_t n = ::readlink(current.c_str(), link.data(), link.size());
        if (n < 0 || static_cast<size_t>(n) >= link.size()) {
            throw Failure(shown + ": cannot follow the symbolic link: " + std::strerror(n < 0 ? errno : ENAMETOOLONG));
        }
        link.resize(static_cast<size_t>(n));
        current = link.starts_with("/") ? link : folder_of(current) + "/" + link;
    }
    throw Failure(shown + ": " + std::strerror(ELOOP));
}

}  // namespace

std::string output_name(const std::optional<std::string> &given) {
    if (!given) return {};
    if (given->empty()) throw UsageError("'--output' needs a file name", "use '-o -' for standard output");
    return *given;
}

Output::Output(std::string path) {
    if (path.empty() || path == "-") {
        mode_ = Mode::standard_output;
        stream_ = stdout;
        shown_ = "standard output";
        return;
    }
    shown_ = path;
    target_ = follow_links(path, shown_);
    struct stat st {};
    if (::stat(target_.c_str(), &st) == 0) {
        target_exists_ = true;
        if (S_ISDIR(st.st_mode)) throw Failure(shown_ + ": is a directory");
        if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) || S_ISFIFO(st.st_mode)) {
            mode_ = Mode::in_place;
            return;
        }
        if (!S_ISREG(st.st_mode)) throw Failure(shown_ + ": is " + file_kind(st.st_mode) + ", cannot write a file there");
        // A file the user may not write is not replaced behind its back.
        if (::access(target_.c_str(), W_OK) != 0) fail("cannot write", errno);
        target_mode_ = st.st_mode & 07777;
        target_uid_ = st.st_uid;
        target_gid_ = st.st_gid;
    } else if (errno != ENOENT) {
        fail("cannot write", errno);
    }
    mode_ = Mode::replace;
    folder_ = folder_of(target_);
    struct stat folder {};
    int err = 0;
    if (::stat(folder_.c_str(), &folder) != 0) {
        err = errno;
    } else if (!S_ISDIR(folder.st_mode)) {
        err = ENOTDIR;
    } else if (::access(folder_.c_str(), W_OK | X_OK) != 0) {
        err = errno;
    }
    if (err != 0) throw Failure(shown_ + ": cannot write in " + folder_ + ": " + std::strerror(err));
}

Output::~Output() { discard(); }

void Output::fail(const std::string &what, int err) {
    discard();
    throw Failure(shown_ + ": " + what + ": " + std::strerror(err));
}

FILE *Output::stream() {
    if (stream_ == nullptr) open();
    return stream_;
}

void Output::open() {
    int fd = -1;
    if (mode_ == Mode::in_place) {
        fd = ::open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) fail("cannot open", errno);
    } else {
        // A short name, so that a target name near NAME_MAX still works.
        temp_path_ = folder_ + "/.nolva-XXXXXX";
        fd = ::mkostemp(temp_path_.data(), O_CLOEXEC);
        if (fd < 0) {
            int err = errno;
            temp_path_.clear();
            throw Failure(shown_ + ": cannot write in " + folder_ + ": " + std::strerror(err));
        }
        remove_on_signal(temp_path_);
        mode_t mode = target_mode_;
        if (target_exists_) {
            // Keep the owner where allowed (as root); the group of a shared file too.
            if (::fchown(fd, target_uid_, target_gid_) != 0 && ::fchown(fd, static_cast<uid_t>(-1), target_gid_) != 0) {
                // The file then belongs to the user who wrote it.
            }
        } else {
            // mkstemp makes the file private; a new result file gets the
            // usual permissions (what the umask allows of rw-rw-rw-).
            mode_t mask = ::umask(0);
            ::umask(mask);
            mode = 0666 & ~mask;
        }
        if (::fchmod(fd, mode) != 0) {
            int err = errno;
            ::close(fd);
            fail("cannot set the permissions", err);
        }
    }
    stream_ = ::fdopen(fd, "wb");
    if (stream_ == nullptr) {
        int err = errno;
        ::close(fd);
        fail("cannot open", err);
    }
    // A failed buffered write leaves its cause only in errno (a later
    // flush may find nothing left to write): start from a clean one.
    errno = 0;
}

void Output::discard() {
    if (mode_ != Mode::standard_output && stream_ != nullptr) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
    if (!temp_path_.empty()) {
        ::unlink(temp_path_.c_str());
        temp_path_.clear();
        keep_on_signal();
    }
}

void Output::write(std::string_view bytes) {
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), stream());
}

void Output::commit() {
    FILE *out = stream();
    int err = 0;
    int write_errno = errno;
    if (std::fflush(out) != 0) {
        err = errno;
    } else if (std::ferror(out)) {
        err = write_errno != 0 ? write_errno : EIO;
    }
    if (mode_ == Mode::standard_output) {
        if (err != 0) throw Failure("cannot write to standard output: " + std::string(std::strerror(err)));
        return;
    }
    // Devices and pipes have nothing to sync; a regular file must be on
    // disk before it replaces the old one.
    if (err == 0 && mode_ == Mode::replace && ::fsync(::fileno(out)) != 0) err = errno;
    int closed = std::fclose(out);
    stream_ = nullptr;
    if (err == 0 && closed != 0) err = errno;
    if (err == 0 && mode_ == Mode::replace && ::rename(temp_path_.c_str(), target_.c_str()) != 0) err = errno;
    if (err != 0) fail("cannot write", err);
    temp_path_.clear();
    keep_on_signal();
}

}  // namespace nolva::cli
