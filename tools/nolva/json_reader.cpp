/*
 * Parses JSON text into a JsonValue tree with a recursive-descent JsonParser that holds the text
 * and a single byte offset. value dispatches on the first non-blank character and recurses for
 * object members and array items, string decodes escapes into UTF-8, and document requires that
 * only whitespace follows the top value. Every error throws std::runtime_error naming the byte
 * offset reached.
 */
#include "json_reader.h"

#include <cstdlib>
#include <stdexcept>

namespace nolva::cli {

const JsonValue &JsonValue::operator[](std::string_view key) const {
    // A static, so a missing key yields a reference that stays valid and can be indexed again,
    // giving null each time.
    static const JsonValue null_value;
    // Linear scan in document order: when a key appears twice, the first member wins.
    for (const auto &[name, value] : members_) {
        if (name == key) return value;
    }
    return null_value;
}

class JsonParser {
public:
    explicit JsonParser(std::string_view text) : s_(text) {}

    JsonValue document() {
        JsonValue v = value(0);
        skip_space();
        if (i_ != s_.size()) fail("text after the document");
        return v;
    }

private:
    [[noreturn]] void fail(const char *what) const {
        throw std::runtime_error("malformed JSON at byte " + std::to_string(i_) + ": " + what);
    }
    void skip_space() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\r' || s_[i_] == '\t')) ++i_;
    }
    bool take(char c) {
        skip_space();
        if (i_ < s_.size() && s_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }
    void expect(char c) {
        if (!take(c)) fail("unexpected character");
    }
    // Matches at the current offset without skipping blanks; value has already skipped them.
    bool literal(std::string_view word) {
        if (s_.substr(i_, word.size()) != word) return false;
        i_ += word.size();
        return true;
    }

    JsonValue value(int depth) {
        // Each object or array level adds one, so this bounds the recursion depth for deeply
        // nested input.
        if (depth > 10000) fail("nested too deeply");
        skip_space();
        if (i_ >= s_.size()) fail("unexpected end");
        JsonValue v;
        char c = s_[i_];
        if (c == '{') {
            ++i_;
            v.kind_ = JsonValue::Kind::object;
            // take skips blanks, so "{ }" is an empty object too.
            if (take('}')) return v;
            do {
                // string does not skip blanks itself, so this is needed before each key, such as
                // one after a comma.
                skip_space();
                std::string key = string();
                expect(':');
                v.members_.emplace_back(std::move(key), value(depth + 1));
            } while (take(','));
            expect('}');
        } else if (c == '[') {
            ++i_;
            v.kind_ = JsonValue::Kind::array;
            if (take(']')) return v;
            do {
                v.items_.push_back(value(depth + 1));
            } while (take(','));
            expect(']');
        } else if (c == '"') {
            v.kind_ = JsonValue::Kind::string;
            v.text_ = string();
        } else if (literal("true")) {
            v.kind_ = JsonValue::Kind::boolean;
            v.boolean_ = true;
        } else if (literal("false")) {
            v.kind_ = JsonValue::Kind::boolean;
        } else if (literal("null")) {
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            // The number's extent is the run of characters from this set; strtod converts it, so
            // "1.5e3" gives 1500.
            size_t end = i_ + 1;
            std::string_view number_chars = "0123456789+-.eE";
            while (end < s_.size() && number_chars.find(s_[end]) != std::string_view::npos) ++end;
            std::string number(s_.substr(i_, end - i_));
            v.kind_ = JsonValue::Kind::number;
            v.number_ = std::strtod(number.c_str(), nullptr);
            i_ = end;
        } else {
            fail("unexpected character");
        }
        return v;
    }

    // Encodes cp in one to four bytes chosen by its range, e.g. U+00E9 gives C3 A9.
    static void put_utf8(std::string &out, uint32_t cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    // Consumes exactly four hex digits of either case, e.g. "00e9" gives 0xE9.
    uint32_t hex4() {
        if (i_ + 4 > s_.size()) fail("short escape");
        uint32_t cp = 0;
        for (int k = 0; k < 4; ++k) {
            char h = s_[i_++];
            cp <<= 4;
            if (h >= '0' && h <= '9') cp |= static_cast<uint32_t>(h - '0');
            else if (h >= 'a' && h <= 'f') cp |= static_cast<uint32_t>(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F') cp |= static_cast<uint32_t>(h - 'A' + 10);
            else fail("bad escape");
        }
        return cp;
    }

    std::string string() {
        if (i_ >= s_.size() || s_[i_] != '"') fail("expected a string");
        ++i_;
        std::string out;
        while (true) {
            if (i_ >= s_.size()) fail("unterminated string");
            char c = s_[i_++];
            if (c == '"') return out;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (i_ >= s_.size()) fail("unterminated string");
            char e = s_[i_++];
            switch (e) {
                case 'n': out += '\n'; break;
                case 't': out += '\t'; break;
                case 'r': out += '\r'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'u': {
                    uint32_t cp = hex4();
                    if (cp >= 0xD800 && cp < 0xDC00 && i_ + 6 <= s_.size() && s_[i_] == '\\' && s_[i_ + 1] == 'u') {
                        i_ += 2;
                        uint32_t low = hex4();
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    }
                    put_utf8(out, cp);
                    break;
                }
                default: out += e; break;
            }
        }
    }

    std::string_view s_;
    size_t i_ = 0;
};

JsonValue JsonValue::parse(std::string_view text) { return JsonParser(text).document(); }

}  // namespace nolva::cli
