// Allocation-failure injection for the tests.
//
// The test executables are linked with --wrap for malloc, calloc and realloc,
// so every allocation made by the library's code (and the test's own objects)
// passes through a counter. A test arms the counter, runs a scenario, and the
// chosen allocation returns null as if memory had run out.
#ifndef NOLVA_TEST_FAILALLOC_H
#define NOLVA_TEST_FAILALLOC_H

#include <cstddef>

namespace failalloc {

// The n-th allocation from now (1-based) fails; later ones succeed again.
void fail_nth(unsigned long n);
// The n-th allocation from now and every later one fail.
void fail_from(unsigned long n);
// Stops injecting and clears the counters.
void reset();
// Allocations counted since the last arm or reset.
unsigned long seen();
// Whether an allocation has been failed since the last arm.
bool injected();
// Stops injecting; returns whether an allocation was failed since the arm.
bool disarm();

// Disarms on scope exit, so a failing assertion cannot leave it armed.
struct Guard {
    Guard() = default;
    Guard(const Guard &) = delete;
    Guard &operator=(const Guard &) = delete;
    ~Guard() { reset(); }
};

// Runs `scenario(k)` with the k-th allocation failing, for k = 1, 2, ...
// until a run completes without any injected failure (the scenario then
// needed fewer than k allocations). The scenario calls disarm() right after
// the code under test, before it asserts anything, and returns its result.
// Returns the number of runs in which an allocation was failed.
template <class Scenario>
unsigned long for_each_failure(Scenario &&scenario, unsigned long limit = 100000) {
    unsigned long k = 1;
    for (; k <= limit; ++k) {
        fail_nth(k);
        const bool hit = scenario(k);
        reset();
        if (!hit) break;
    }
    return k - 1;
}

}  // namespace failalloc

#endif
