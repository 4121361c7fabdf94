// Small string helpers shared by the subsystems. Every returned string is
// allocated with malloc so that the records holding it release it with free().
#ifndef NOLVA_COMMON_STR_H
#define NOLVA_COMMON_STR_H

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace nolva {

// A heap copy of `text`, or nullptr when `text` is null or memory runs out.
inline char *copy_str(const char *text) noexcept {
    if (text == nullptr) return nullptr;
    size_t len = std::strlen(text);
    auto *copy = static_cast<char *>(std::malloc(len + 1));
    if (copy != nullptr) std::memcpy(copy, text, len + 1);
    return copy;
}

// A NUL-terminated heap copy of `text`, or nullptr when memory runs out.
inline char *copy_str(std::string_view text) noexcept {
    auto *copy = static_cast<char *>(std::malloc(text.size() + 1));
    if (copy == nullptr) return nullptr;
    if (!text.empty()) std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    return copy;
}

// Copies `text` into a fixed buffer of `size` bytes, cut at size - 1 bytes,
// always NUL-terminated.
inline void copy_bounded(char *dest, size_t size, const char *text) noexcept {
    if (size == 0) return;
    size_t len = text ? ::strnlen(text, size - 1) : 0;
    if (len) std::memcpy(dest, text, len);
    dest[len] = '\0';
}

}  // namespace nolva

#endif
