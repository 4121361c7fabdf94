// The SVG writer's output sink: a buffer flushed to a stream or grown in
// memory. Only the slow paths live here; the appends are inline.
#include <cstdlib>

#include "svg_writer.h"

static_assert(nr_out::kMaxReserve <= 1024, "the spare buffer must hold any reservation");

void nr_out::start(size_t capacity) noexcept {
    begin_ = static_cast<char *>(std::malloc(capacity));
    if (begin_ != nullptr) {
        heap_ = true;
        end_ = begin_ + capacity;
    } else {
        begin_ = spare_;
        end_ = spare_ + kSpare;
    }
    cur_ = begin_;
}

// Without a heap buffer a stream sink still writes the whole document, in
// smaller writes through the spare buffer.
nr_out::nr_out(FILE *stream) noexcept : stream_(stream), heap_(false), lost_(false) {
    start(kStreamChunk);
}

// Without a heap buffer a memory sink has lost the document from the start.
nr_out::nr_out() noexcept : stream_(nullptr), heap_(false), lost_(false) {
    start(kMemoryStart);
    lost_ = !heap_;
}

nr_out::~nr_out() {
    if (heap_) std::free(begin_);
}

void nr_out::flush() noexcept {
    if (stream_ != nullptr && cur_ != begin_) {
        // Write errors are the stream's business: the document goes on.
        (void)std::fwrite(begin_, 1, static_cast<size_t>(cur_ - begin_), stream_);
    }
    if (stream_ != nullptr) cur_ = begin_;
}

// Makes the memory buffer hold at least `n` more bytes. False when it cannot.
bool nr_out::grow(size_t n) noexcept {
    const size_t used = static_cast<size_t>(cur_ - begin_);
    size_t capacity = static_cast<size_t>(end_ - begin_);
    if (n > SIZE_MAX - used) return false;
    const size_t needed = used + n;
    while (capacity < needed) {
        if (capacity > SIZE_MAX / 2) return false;
        capacity *= 2;
    }
    void *grown = std::realloc(begin_, capacity);
    if (grown == nullptr) return false;
    begin_ = static_cast<char *>(grown);
    cur_ = begin_ + used;
    end_ = begin_ + capacity;
    return true;
}

void nr_out::make_room(size_t n) noexcept {
    if (stream_ != nullptr) {
        flush();
        return;
    }
    if (!lost_ && heap_ && grow(n)) return;
    // Out of memory: from now on the bytes are dropped, and take() reports
    // the loss. The buffer is reused as scratch space so appends stay valid.
    lost_ = true;
    cur_ = begin_;
}

void nr_out::put_slow(const char *bytes, size_t n) noexcept {
    if (stream_ == nullptr && !lost_ && heap_ && grow(n)) {
        std::memcpy(cur_, bytes, n);
        cur_ += n;
        return;
    }
    while (n > 0) {
        if (cur_ == end_) make_room(1);
        if (lost_) {
            cur_ = begin_;
            return;
        }
        size_t chunk = static_cast<size_t>(end_ - cur_);
        if (chunk > n) chunk = n;
        std::memcpy(cur_, bytes, chunk);
        cur_ += chunk;
        bytes += chunk;
        n -= chunk;
    }
}

char *nr_out::take(uint64_t *length) noexcept {
    if (stream_ != nullptr) return nullptr;
    if (cur_ == end_) make_room(1);
    if (lost_ || !heap_) return nullptr;
    const size_t used = static_cast<size_t>(cur_ - begin_);
    *cur_ = '\0';
    char *result = begin_;
    // Give back a large unused tail; keeping the block is fine if that fails.
    const size_t capacity = static_cast<size_t>(end_ - begin_);
    if (capacity - used > used / 4 + 4096) {
        void *shrunk = std::realloc(result, used + 1);
        if (shrunk != nullptr) result = static_cast<char *>(shrunk);
    }
    heap_ = false;
    begin_ = cur_ = end_ = spare_;
    if (length != nullptr) *length = used;
    return result;
}
