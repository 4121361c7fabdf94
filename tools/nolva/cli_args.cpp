/*
 * Parses command-line words against a list of OptionSpec entries. parse_args walks the words once
 * and records every occurrence in a ParsedArgs map, keyed by long name, with the values kept in
 * command-line order. Switches are stored as "1" or "0" and read back by flag(), while value
 * options keep their text for value() and values(). Unknown options go through unknown_option,
 * whose hint comes from nearest_word, and format_options builds the help block from the same
 * specs.
 */
#include "cli_args.h"

#include <algorithm>
#include <charconv>

#include "errors.h"

namespace nolva::cli {

// The plain and negated forms are both stored under the spec's long name, so either one counts as
// given.
bool ParsedArgs::given(std::string_view name) const {
    return values_.find(name) != values_.end();
}

// Switches store "1" or "0", so the last occurrence decides, and any other stored text reads as
// false.
bool ParsedArgs::flag(std::string_view name, bool fallback) const {
    auto it = values_.find(name);
    if (it == values_.end() || it->second.empty()) return fallback;
    return it->second.back() == "1";
}

std::optional<std::string> ParsedArgs::value(std::string_view name) const {
    auto it = values_.find(name);
    if (it == values_.end() || it->second.empty()) return std::nullopt;
    return it->second.back();
}

std::vector<std::string> ParsedArgs::values(std::string_view name) const {
    auto it = values_.find(name);
    return it == values_.end() ? std::vector<std::string>{} : it->second;
}

void ParsedArgs::add(std::string_view name, std::string value) {
    auto it = values_.find(name);
    if (it == values_.end()) it = values_.emplace(std::string(name), std::vector<std::string>{}).first;
    it->second.push_back(std::move(value));
}

namespace {

// Edits between two words, a swap of neighbours counting as one edit (the
// commonest typo: "mpa" for "map").
size_t edit_distance(std::string_view a, std::string_view b) {
    // This is an optimal string alignment table: d[i][j] is the distance between the first i
    // characters of a and the first j of b. Row and column zero count pure insertions or
    // deletions.
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        for (size_t j = 1; j <= b.size(); ++j) {
            size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // A swap of adjacent characters costs one edit. For "mpa" against "map", d[3][3] comes
            // from d[1][1] = 0 plus 1, instead of the 2 that two substitutions would give.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[a.size()][b.size()];
}

std::string option_words(const OptionSpec &spec) {
    std::string words = "--" + std::string(spec.name);
    if (spec.negatable) words = "--[no-]" + std::string(spec.name);
    if (!spec.value_name.empty()) words += " " + std::string(spec.value_name);
    return words;
}

// The exact name is tried before the "no-" form, so a spec literally named "no-..." wins. Only
// negatable specs accept the prefix.
const OptionSpec *find_long(std::span<const OptionSpec> specs, std::string_view name, bool &negated) {
    negated = false;
    for (const auto &spec : specs) {
        if (spec.name == name) return &spec;
    }
    if (name.starts_with("no-")) {
        std::string_view base = name.substr(3);
        for (const auto &spec : specs) {
            if (spec.negatable && spec.name == base) {
                negated = true;
                return &spec;
            }
        }
    }
    return nullptr;
}

[[noreturn]] void unknown_option(std::span<const OptionSpec> specs, std::string_view word,
                                 std::string_view command) {
    std::vector<std::string> known;
    for (const auto &spec : specs) {
        known.push_back("--" + std::string(spec.name));
        if (spec.negatable) known.push_back("--no-" + std::string(spec.name));
        if (spec.short_name) known.push_back(std::string("-") + spec.short_name);
    }
    // Drops any "=value" part, so the message and the typo search see only the option itself:
    // "--fromat=svg" becomes "--fromat".
    std::string flag(word.substr(0, word.find('=')));
    std::string near = nearest_word(flag, known);
    std::string hint = near.empty() ? "see 'nolva " + std::string(command) + " --help'"
                                    : "did you mean '" + near + "'?";
    throw UsageError("unknown option '" + flag + "' for 'nolva " + std::string(command) + "'", hint);
}

}  // namespace

std::string nearest_word(std::string_view word, std::span<const std::string> candidates) {
    std::string best;
    size_t best_distance = 0;
    // The first candidate with the smallest distance wins, and a tie keeps the earlier one.
    for (const auto &candidate : candidates) {
        size_t d = edit_distance(word, candidate);
        if (best.empty() || d < best_distance) {
            best = candidate;
            best_distance = d;
        }
    }
    // A typo changes a few characters; anything further away is not a hint.
    size_t limit = std::max<size_t>(1, std::min<size_t>(3, word.size() / 3));
    return !best.empty() && best_distance <= limit ? best : std::string{};
}

ParsedArgs parse_args(std::span<const OptionSpec> specs, std::span<const std::string> args,
                      std::string_view command) {
    ParsedArgs parsed;
    auto store = [&](const OptionSpec &spec, std::string value) {
        // Only single-value options reject repeats; switches may be given again, and the last
        // occurrence wins.
        if (!spec.value_name.empty() && !spec.repeatable && parsed.given(spec.name)) {
            throw UsageError("option '--" + std::string(spec.name) + "' given more than once",
                             "see 'nolva " + std::string(command) + " --help'");
        }
        parsed.add(spec.name, std::move(value));
    };
    bool options_done = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &word = args[i];
        // A word after "--", a lone "-", an empty word and any word not starting with '-' are all
        // kept as positional words.
        if (options_done || word == "-" || word.empty() || word[0] != '-') {
            parsed.positional.push_back(word);
            continue;
        }
        if (word == "--") {
            options_done = true;
            continue;
        }
        // Takes the next word as the value whatever it looks like, so "-o -q" gives "-q" to -o.
        // Advancing i makes the outer loop skip that word.
        auto take_value = [&](const OptionSpec &spec, std::string_view shown) -> std::string {
            if (i + 1 >= args.size()) {
                throw UsageError("option '" + std::string(shown) + "' needs a value (" +
                                 std::string(spec.value_name) + ")");
            }
            return args[++i];
        };
        if (word.starts_with("--")) {
            std::string_view body = std::string_view(word).substr(2);
            size_t eq = body.find('=');
            std::string_view name = body.substr(0, eq);
            bool negated = false;
            const OptionSpec *spec = find_long(specs, name, negated);
            if (spec == nullptr) unknown_option(specs, word, command);
            std::string shown = "--" + std::string(name);
            // A switch rejects the "--NAME=VALUE" form, and a negated switch stores "0".
            if (spec->value_name.empty()) {
                if (eq != std::string_view::npos) {
                    throw UsageError("option '" + shown + "' takes no value");
                }
                store(*spec, negated ? "0" : "1");
            } else if (eq != std::string_view::npos) {
                store(*spec, std::string(body.substr(eq + 1)));
            } else {
                store(*spec, take_value(*spec, shown));
            }
            continue;
        }
        // One or more short options: "-q", "-o FILE", "-oFILE", "-qv".
        for (size_t k = 1; k < word.size(); ++k) {
            const OptionSpec *spec = nullptr;
            for (const auto &candidate : specs) {
                if (candidate.short_name != 0 && candidate.short_name == word[k]) spec = &candidate;
            }
            if (spec == nullptr) unknown_option(specs, std::string("-") + word[k], command);
            std::string shown = std::string("-") + word[k];
            if (spec->value_name.empty()) {
                store(*spec, "1");
                continue;
            }
            // A value option takes the rest of the word ("-oFILE") or else the next word, and ends
            // the word either way. Switches before it, as in "-qo FILE", are stored first.
            if (k + 1 < word.size()) {
                store(*spec, word.substr(k + 1));
            } else {
                store(*spec, take_value(*spec, shown));
            }
            break;
        }
    }
    return parsed;
}

std::string format_options(std::span<const OptionSpec> specs) {
    size_t width = 0;
    std::vector<std::string> left;
    for (const auto &spec : specs) {
        std::string words = spec.short_name ? std::string("-") + spec.short_name + ", " : "    ";
        words += option_words(spec);
        width = std::max(width, words.size());
        left.push_back(std::move(words));
    }
    std::string out;
    for (size_t i = 0; i < specs.size(); ++i) {
        // Pads every left part to the widest one plus two spaces, so all help texts start in one
        // column. A 10-character left part under a 17-character widest gets 9 spaces.
        out += "  " + left[i] + std::string(width - left[i].size() + 2, ' ');
        out += specs[i].help;
        out += '\n';
    }
    return out;
}

uint32_t parse_uint(std::string_view text, std::string_view option, uint32_t min, uint32_t max) {
    uint32_t value = 0;
    // With an unsigned target, from_chars takes only digits, with no sign or spaces. Leftover
    // characters, overflow past UINT32_MAX and values outside [min, max] all raise the same
    // UsageError.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size() || text.empty() || value < min ||
        value > max) {
        throw UsageError("invalid value '" + std::string(text) + "' for '" + std::string(option) +
                         "': expected a whole number from " + std::to_string(min) + " to " +
                         std::to_string(max));
    }
    return value;
}

}  // namespace nolva::cli
