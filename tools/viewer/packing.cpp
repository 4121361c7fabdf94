// gzip through zlib (a window of 15 bits plus 16 selects the gzip wrapper,
// which the browser's DecompressionStream("gzip") reads), base64 by hand:
// the standard alphabet with padding, as atob and Uint8Array.fromBase64 read.
#include "viewer/packing.h"

#include <zlib.h>

#include <array>
#include <cstdint>
#include <stdexcept>

namespace nolva::viewer {

namespace {

// The digit with value d is kAlphabet[d]; digit() below is its inverse.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Encodes whole groups of three bytes; keeps the remainder for later.
struct Base64 {
    std::string &out;
    // Bytes carried between put calls, so the output of deflate need not arrive in multiples of
    // three.
    std::array<unsigned char, 3> held{};
    std::size_t count = 0;

    void put(const unsigned char *data, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) {
            held[count++] = data[i];
            if (count == 3) flush_group(3);
        }
    }
    // Example: one held byte 0x4D gives v = 0x4D0000 and digits 19 and 16, which are 'T' and 'Q',
    // then two '=' for "TQ==".
    void flush_group(std::size_t n) {
        uint32_t v = (uint32_t{held[0]} << 16) | (n > 1 ? uint32_t{held[1]} << 8 : 0) | (n > 2 ? held[2] : 0);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += n > 1 ? kAlphabet[(v >> 6) & 63] : '=';
        out += n > 2 ? kAlphabet[v & 63] : '=';
        count = 0;
    }
    // Must run once after the last put, so that a remainder of one or two bytes comes out padded.
    void finish() {
        if (count) flush_group(count);
    }
};

int digit(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

std::optional<std::string> from_base64(std::string_view text) {
    // Whitespace or line breaks make the length or a digit invalid, so the text must be one
    // unbroken run.
    if (text.size() % 4 != 0) return std::nullopt;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        // pad is 1 for a final '=' and 2 for a final "=="; an '=' anywhere else reaches digit()
        // and fails.
        int pad = (text[i + 3] == '=') + (text[i + 2] == '=' && text[i + 3] == '=');
        if (pad && i + 4 != text.size()) return std::nullopt;
        uint32_t v = 0;
        for (int j = 0; j < 4; ++j) {
            int d = j >= 4 - pad ? 0 : digit(text[i + static_cast<std::size_t>(j)]);
            if (d < 0) return std::nullopt;
            v = (v << 6) | static_cast<uint32_t>(d);
        }
        out += static_cast<char>((v >> 16) & 255);
        if (pad < 2) out += static_cast<char>((v >> 8) & 255);
        if (pad < 1) out += static_cast<char>(v & 255);
    }
    return out;
}

}  // namespace

// Throws std::runtime_error only when zlib cannot start, before anything has been appended to
// `out`.
void append_packed(std::string &out, std::string_view text) {
    z_stream z{};
    if (deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("cannot start compressing the map");
    }
    Base64 encoder{out};
    std::array<unsigned char, 65536> chunk;
    // zlib takes at most 4 GiB per call; feed it in slices.
    std::size_t offset = 0;
    int flush = Z_NO_FLUSH;
    do {
        // Slices of 1 GiB fit in avail_in, and only the last slice gets Z_FINISH; empty text
        // finishes at once and yields an empty gzip stream.
        std::size_t slice = std::min<std::size_t>(text.size() - offset, 1u << 30);
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(text.data() + offset));
        z.avail_in = static_cast<uInt>(slice);
        offset += slice;
        flush = offset == text.size() ? Z_FINISH : Z_NO_FLUSH;
        // Deflate is called again as long as it fills the whole chunk, since it may hold more
        // output; each chunk goes straight to base64.
        do {
            z.next_out = chunk.data();
            z.avail_out = static_cast<uInt>(chunk.size());
            deflate(&z, flush);
            encoder.put(chunk.data(), chunk.size() - z.avail_out);
        } while (z.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&z);
    encoder.finish();
}

std::optional<std::string> unpack(std::string_view packed) {
    std::optional<std::string> bytes = from_base64(packed);
    if (!bytes) return std::nullopt;
    z_stream z{};
    // A window of 15 plus 16 accepts only the gzip wrapper.
    if (inflateInit2(&z, 15 + 16) != Z_OK) return std::nullopt;
    z.next_in = reinterpret_cast<Bytef *>(bytes->data());
    z.avail_in = static_cast<uInt>(bytes->size());
    std::string out;
    std::array<char, 65536> chunk;
    int status = Z_OK;
    // Any status other than Z_OK ends the loop: Z_STREAM_END on success, or an error or
    // Z_BUF_ERROR when the stream is cut short.
    while (status == Z_OK) {
        z.next_out = reinterpret_cast<Bytef *>(chunk.data());
        z.avail_out = static_cast<uInt>(chunk.size());
        status = inflate(&z, Z_NO_FLUSH);
        out.append(chunk.data(), chunk.size() - z.avail_out);
        if (status == Z_BUF_ERROR && z.avail_in == 0) break;
    }
    // Bytes left over after the stream's end, such as a second gzip member, also cause the text to
    // be refused.
    bool whole = status == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    if (!whole) return std::nullopt;
    return out;
}

}  // namespace nolva::viewer
