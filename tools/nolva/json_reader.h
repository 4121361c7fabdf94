// A small JSON reader for the parse trees that libpg_query hands out: the
// whole document becomes a tree of values that can be walked by key.
#ifndef NOLVA_TOOLS_JSON_READER_H
#define NOLVA_TOOLS_JSON_READER_H

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nolva::cli {

class JsonValue {
public:
    enum class Kind { null, boolean, number, string, array, object };

    Kind kind() const { return kind_; }
    bool is_null() const { return kind_ == Kind::null; }
    bool is_object() const { return kind_ == Kind::object; }

    // The member `key` of an object; a null value when there is none (or
    // this is not an object), so that lookups can be chained.
    const JsonValue &operator[](std::string_view key) const;
    // The items of an array; empty for anything else.
    const std::vector<JsonValue> &items() const { return items_; }
    // The members of an object in document order.
    const std::vector<std::pair<std::string, JsonValue>> &members() const { return members_; }

    // The text of a string; empty for anything else.
    const std::string &text() const { return text_; }
    // A number (or 0); a boolean as 0/1.
    int64_t integer() const { return kind_ == Kind::boolean ? boolean_ : static_cast<int64_t>(number_); }
    bool boolean() const { return kind_ == Kind::boolean ? boolean_ : false; }

    // Parses `text`; throws std::runtime_error on malformed input.
    static JsonValue parse(std::string_view text);

private:
    friend class JsonParser;
    Kind kind_ = Kind::null;
    bool boolean_ = false;
    double number_ = 0;
    std::string text_;
    std::vector<JsonValue> items_;
    std::vector<std::pair<std::string, JsonValue>> members_;
};

}  // namespace nolva::cli

#endif
