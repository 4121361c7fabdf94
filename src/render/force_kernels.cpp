// The pair loop of the force-directed layout: every iteration visits all
// n(n-1)/2 pairs, so this is where the layout spends its time.
//
// One kernel body (force_pairs_body.inc), written with the compiler's
// portable vector types, is compiled three times: here for baseline x86-64
// with SSE2 vectors of two doubles, and in force_kernel_avx2.cpp and
// force_kernel_avx512.cpp (each built with its own instruction-set flag) for
// AVX2 with four and for AVX-512 with eight.
// Every variant performs the same IEEE operations in the same order on every
// lane and keeps each node's sum in the same eight lanes, so all give
// bit-identical results (the tests compare each with the portable one). The
// library is built with -ffp-contract=off and no variant enables FMA, so
// none fuses a multiply into an add.
//
// The body is included into a translation unit of its own per instruction
// set rather than written once as an inline function: the compiler lowers a
// baseline function's vector code before inlining it, and the wider variants
// would inherit the baseline's code. A file of its own per variant also keeps
// the wider instructions out of everything else, with GCC and Clang alike.
//
// The forces are evaluated in an algebraically equal form that needs no
// square root: with s = dx² + dy², repulsion (k²/d)·(dx/d) is k²·dx/s and the
// schema cohesion (0.15·d/k')·(dx/d) is (0.15/k')·dx.
#include "force_internal.h"

#if defined(__x86_64__)
#include <cpuid.h>
#define NR_FORCE_X86 1
#else
#define NR_FORCE_X86 0
#endif

namespace {

namespace portable {
#define NR_FORCE_WIDTH 2
#include "force_pairs_body.inc"
#undef NR_FORCE_WIDTH
}  // namespace portable

#if NR_FORCE_X86
// Extended control register 0: which register states the OS saves.
uint64_t read_xcr0() noexcept {
    uint32_t lo = 0;
    uint32_t hi = 0;
    __asm__("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    return (static_cast<uint64_t>(hi) << 32) | lo;
}

// Asks the CPU directly rather than through __builtin_cpu_supports, whose
// runtime support would add a load-time constructor and global state.
struct cpu_vector_support {
    bool avx2 = false;
    bool avx512 = false;
};

cpu_vector_support query_cpu() noexcept {
    cpu_vector_support out;
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return out;
    if ((ecx & bit_OSXSAVE) == 0 || (ecx & bit_AVX) == 0) return out;
    const uint64_t xcr0 = read_xcr0();
    const bool ymm_state = (xcr0 & 0x6) == 0x6;    // SSE and AVX state
    const bool zmm_state = (xcr0 & 0xe6) == 0xe6;  // plus opmask and upper ZMM
    if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) return out;
    out.avx2 = ymm_state && (ebx & bit_AVX2) != 0;
    out.avx512 = zmm_state && (ebx & bit_AVX512F) != 0;
    return out;
}
#endif

}  // namespace

bool nr_force_kernel_supported(nr_force_kernel kernel) noexcept {
    switch (kernel) {
        case nr_force_kernel::portable:
            return true;
#if NR_FORCE_X86
        case nr_force_kernel::avx2:
            return query_cpu().avx2;
        case nr_force_kernel::avx512:
            return query_cpu().avx512;
#endif
        default:
            return false;
    }
}

nr_force_kernel nr_force_best_kernel() noexcept {
#if NR_FORCE_X86
    const cpu_vector_support cpu = query_cpu();
    if (cpu.avx512) return nr_force_kernel::avx512;
    if (cpu.avx2) return nr_force_kernel::avx2;
#endif
    return nr_force_kernel::portable;
}

void nr_force_pairs(nr_force_kernel kernel, const nr_force_arrays &a, uint32_t n, double k2,
                    double cohesion) noexcept {
    switch (kernel) {
#if NR_FORCE_X86
        case nr_force_kernel::avx2:
            nr_force_pairs_avx2(a, n, k2, cohesion);
            return;
        case nr_force_kernel::avx512:
            nr_force_pairs_avx512(a, n, k2, cohesion);
            return;
#endif
        default:
            portable::pairs(a, n, k2, cohesion);
            return;
    }
}
