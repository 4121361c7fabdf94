/*
 * Makes a chosen malloc, calloc or realloc return null instead of calling the real allocator,
 * which the linker exposes as the __real_ functions. fail_nth and fail_from arm a shared counter
 * and target, and should_fail advances that counter on each allocation. reset and disarm clear the
 * state, and injected tells whether any failure happened since arming.
 */
#include "support/failalloc.h"

#include <cstdlib>

extern "C" {
void *__real_malloc(size_t size);
void *__real_calloc(size_t count, size_t size);
void *__real_realloc(void *ptr, size_t size);
}

namespace {

// Stays 0 while not armed, because should_fail returns before counting.
unsigned long g_counter = 0;      // allocations since arming
unsigned long g_target = 0;       // 0: not armed
bool g_sticky = false;            // fail every allocation from g_target on
bool g_injected = false;

// After fail_nth(3), allocation 3 returns null and the others succeed; after fail_from(3),
// allocation 3 and every later one fail. A target of 0 never fails anything.
bool should_fail() {
    if (g_target == 0) return false;
    ++g_counter;
    if (g_counter == g_target || (g_sticky && g_counter > g_target)) {
        g_injected = true;
        return true;
    }
    return false;
}

}  // namespace

namespace failalloc {

void fail_nth(unsigned long n) {
    g_counter = 0;
    g_target = n;
    g_sticky = false;
    g_injected = false;
}

void fail_from(unsigned long n) {
    fail_nth(n);
    // Set after fail_nth, because fail_nth clears the sticky flag.
    g_sticky = true;
}

void reset() {
    g_counter = 0;
    g_target = 0;
    g_sticky = false;
    g_injected = false;
}

unsigned long seen() { return g_counter; }

bool injected() { return g_injected; }

bool disarm() {
    // Read before reset clears the flag.
    const bool hit = g_injected;
    reset();
    return hit;
}

}  // namespace failalloc

extern "C" {

void *__wrap_malloc(size_t size) { return should_fail() ? nullptr : __real_malloc(size); }

void *__wrap_calloc(size_t count, size_t size) {
    return should_fail() ? nullptr : __real_calloc(count, size);
}

void *__wrap_realloc(void *ptr, size_t size) {
    return should_fail() ? nullptr : __real_realloc(ptr, size);
}

}
