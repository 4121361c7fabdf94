// A small declarative command-line parser: each command lists its options
// once (names, value, help line) and gets parsing, validation, typo hints
// and its help text from that list.
#ifndef NOLVA_TOOLS_CLI_ARGS_H
#define NOLVA_TOOLS_CLI_ARGS_H

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nolva::cli {

struct OptionSpec {
    std::string_view name;        // long name without "--"
    char short_name = 0;          // 0 when there is none
    std::string_view value_name;  // empty for a switch; otherwise the placeholder shown in help
    std::string_view help;
    bool negatable = false;       // a switch that also accepts "--no-NAME"
    bool repeatable = false;      // a value option that may be given several times
};

class ParsedArgs {
public:
    std::vector<std::string> positional;

    // Whether the option was given at all (in either form for a negatable switch).
    bool given(std::string_view name) const;
    // A switch: the last of "--NAME" (true) and "--no-NAME" (false), else `fallback`.
    bool flag(std::string_view name, bool fallback) const;
    // The last value of a value option, if given.
    std::optional<std::string> value(std::string_view name) const;
    // Every value of a repeatable option, in command-line order.
    std::vector<std::string> values(std::string_view name) const;

    // Used by the parser.
    void add(std::string_view name, std::string value);

private:
    std::map<std::string, std::vector<std::string>, std::less<>> values_;
};

// Parses `args` (the words after the command name) against `specs`.
// "--" ends the options; a lone "-" is a positional word. Throws UsageError
// naming `command` for an unknown option (with the nearest known name as a
// hint), a missing or unexpected value, or a repeated single-value option.
ParsedArgs parse_args(std::span<const OptionSpec> specs, std::span<const std::string> args,
                      std::string_view command);

// The options block of a help text: one line per option, help aligned.
std::string format_options(std::span<const OptionSpec> specs);

// The known word closest to `word` when it is a plausible typo, else empty.
std::string nearest_word(std::string_view word, std::span<const std::string> candidates);

// Whole-number option values with range checks; `option` names the option in
// the message ("--width").
uint32_t parse_uint(std::string_view text, std::string_view option, uint32_t min, uint32_t max);

}  // namespace nolva::cli

#endif
