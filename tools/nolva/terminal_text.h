// Text from input (table names, file paths, server messages) made safe to
// print on a terminal or into a text log: control characters become visible
// escapes, so a name cannot move the cursor, set the window title or clear
// the screen.
#ifndef NOLVA_TOOLS_TERMINAL_TEXT_H
#define NOLVA_TOOLS_TERMINAL_TEXT_H

#include <string>
#include <string_view>

namespace nolva::cli {

// `text` with every C0 control but TAB ("\x1b"), DEL ("\x7f"), every C1
// control written in UTF-8 ("\u009b") and every byte that is not part of a
// valid UTF-8 sequence ("\x9b") spelled out; all other bytes unchanged.
std::string visible(std::string_view text);

}  // namespace nolva::cli

#endif
