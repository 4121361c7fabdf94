// Internal declarations shared by the files of the sigil module.
#ifndef NOLVA_SIGIL_INTERNAL_H
#define NOLVA_SIGIL_INTERNAL_H

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "qel_sigil.h"

// Size of every formatted message buffer; texts are cut at 255 bytes.
inline constexpr size_t sp_message_size = QEL_SIGIL_VALIDATION_MESSAGE_SIZE;

// First capacities of the document's growable arrays.
inline constexpr uint64_t sp_first_diag_slots = 8;
inline constexpr uint64_t sp_first_entry_slots = 16;
inline constexpr uint64_t sp_first_route_slots = 4;

// Modes 1 and 4 are strict; every other value is lenient.
constexpr bool sp_is_strict(uint32_t mode) noexcept { return mode == 1 || mode == 4; }

// Nothing but the digits 0 to 9, and at least one of them.
constexpr bool sp_is_plain_decimal(std::string_view text) noexcept {
    if (text.empty()) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// The decimal value of a plain decimal literal, wrapping modulo 2^N for the
// width of T.
template <class T>
constexpr T sp_decimal_value(std::string_view digits) noexcept {
    T value = 0;
    for (char c : digits) value = static_cast<T>(value * 10u + static_cast<T>(c - '0'));
    return value;
}

// Appends one diagnostic with a heap copy of `message`. When the array
// cannot grow the diagnostic is dropped and false is returned; a failed
// message copy keeps the diagnostic with a null message (and returns true).
bool sp_push_diag(qel_sigil_diag_array *diags, uint32_t severity, uint32_t kind, uint32_t line,
                  uint32_t column, const char *message) noexcept;

// The blank bytes that trimming removes: space, TAB, LF and CR (not form
// feed, not vertical tab).
constexpr bool sp_is_blank(char c) noexcept {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The bytes [begin, end) of `text`, for 0 <= begin <= end <= size. Unlike
// substr it has no throwing range check, which would pull the C++ exception
// runtime into the library.
constexpr std::string_view sp_slice(std::string_view text, size_t begin, size_t end) noexcept {
    return std::string_view(text.data() + begin, end - begin);
}

// `text` without blanks at either end.
constexpr std::string_view sp_trim(std::string_view text) noexcept {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && sp_is_blank(text[begin])) ++begin;
    while (end > begin && sp_is_blank(text[end - 1])) --end;
    return sp_slice(text, begin, end);
}

// --- Contract validation -------------------------------------------------

// Error in a strict mode, warning in a lenient one.
constexpr uint32_t sv_contract_severity(uint32_t mode) noexcept {
    return sp_is_strict(mode) ? QEL_SIGIL_SEVERITY_ERROR : QEL_SIGIL_SEVERITY_WARNING;
}

// Exactly sixteen characters, each a digit or a letter a-f in either case.
bool sv_is_hex16(const char *text) noexcept;

// Null or "".
constexpr bool sv_is_empty(const char *text) noexcept { return text == nullptr || text[0] == '\0'; }

// Adds one result to the table, or drops it when the table is full.
void sv_add(qel_sigil_validation_table *table, uint32_t severity, uint32_t kind, uint32_t line,
            uint32_t column, const char *message) noexcept;

// Whether the table can take no more results.
inline bool sv_full(const qel_sigil_validation_table *table) noexcept {
    return table->count >= QEL_SIGIL_VALIDATION_MAX_RESULTS;
}

// The web-route block: topology hash, route count and every route record.
void sv_validate_web_routes(const qel_sigil_document *doc, uint32_t mode,
                            qel_sigil_validation_table *table) noexcept;

#endif
