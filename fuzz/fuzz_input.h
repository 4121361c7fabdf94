// Decodes a fuzzer's byte string into typed values. Reads past the end give
// zeros and empty strings, so every input decodes to something.
#ifndef NOLVA_FUZZ_INPUT_H
#define NOLVA_FUZZ_INPUT_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

class FuzzInput {
public:
    FuzzInput(const uint8_t *data, size_t size) : data_(data), size_(size) {}

    bool empty() const { return pos_ >= size_; }

    uint8_t u8() { return pos_ < size_ ? data_[pos_++] : 0; }

    uint32_t u32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = (v << 8) | u8();
        return v;
    }

    // Raw bytes as a double: NaN, infinities and subnormals all occur.
    double f64() {
        uint64_t bits = 0;
        for (int i = 0; i < 8; ++i) bits = (bits << 8) | u8();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }

    // A small double, for values that should usually be sane.
    double small_f64() { return static_cast<double>(static_cast<int8_t>(u8())) * 4.0; }

    // A string of up to 63 bytes taken from the input (NULs cut it short);
    // length byte 0xFF asks for a long string made by repeating the next bytes.
    std::string str() {
        uint8_t len = u8();
        if (len == 0xFF) {
            std::string piece = take(u8() & 0x0F);
            std::string out;
            for (int i = 0; i < 2000 && !piece.empty(); ++i) out += piece;
            return out;
        }
        return take(len & 0x3F);
    }

    // The rest of the input.
    std::string rest() {
        std::string out(reinterpret_cast<const char *>(data_ + pos_), size_ > pos_ ? size_ - pos_ : 0);
        pos_ = size_;
        return out;
    }

private:
    std::string take(size_t n) {
        std::string out;
        while (n-- > 0 && pos_ < size_) {
            char c = static_cast<char>(data_[pos_++]);
            if (c != '\0') out += c;
        }
        return out;
    }

    const uint8_t *data_;
    size_t size_;
    size_t pos_ = 0;
};

#endif
