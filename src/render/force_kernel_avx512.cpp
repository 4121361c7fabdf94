// The AVX-512F variant of the force layout's pair kernel: 8 doubles a
// vector. The build compiles this file alone with the instruction-set flag
// (and without FMA, so it rounds like the portable kernel); nothing else in
// the library may use those instructions, and only nr_force_pairs calls in
// here after asking the CPU.
#include "force_internal.h"

#if defined(__x86_64__)
namespace {
#define NR_FORCE_WIDTH 8
#include "force_pairs_body.inc"
#undef NR_FORCE_WIDTH
}  // namespace

void nr_force_pairs_avx512(const nr_force_arrays &a, uint32_t n, double k2,
                         double cohesion) noexcept {
    pairs(a, n, k2, cohesion);
}
#endif
