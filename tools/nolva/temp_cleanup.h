// Removal of the temporary output file when the program is interrupted
// (SIGINT, SIGTERM, SIGHUP). A signal that was ignored when the program
// started (`nohup`, a shell's background job) stays ignored: the handler is
// installed only for signals that would have ended the program anyway.
#ifndef NOLVA_TOOLS_TEMP_CLEANUP_H
#define NOLVA_TOOLS_TEMP_CLEANUP_H

#include <string>

namespace nolva::cli {

// Removes `path` if one of those signals ends the program. One file at a
// time; a later call replaces the earlier one.
void remove_on_signal(const std::string &path);

// Forgets the file (it was renamed into place or removed).
void keep_on_signal();

}  // namespace nolva::cli

#endif
