// The choice of the window kernel: once, at the first run of the process.
// The environment variable MORVA_KERNEL names one (off, sse4, avx2, avx512,
// avx512vbmi2), or "best": the best one compiled in that the processor
// runs; the benchmark and the tests force each in turn. Without it the
// Greek loop takes the best of the kernels that measure faster than the
// pair loop (bench/run.sh's paired rounds), else none; the Roman loop
// and the NFD decomposition, whose kernels measure faster than their
// loops on every target, the best available.
#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "state.h"
#include "translator/kernels/kernels.h"

namespace {

constexpr const char *KERNEL_NAMES[TEXT_KERNEL_COUNT] = {"off", "sse4", "avx2", "avx512", "avx512vbmi2"};

// Best first.
constexpr text_kernel PREFERENCE[] = {text_kernel::avx512vbmi2, text_kernel::avx512, text_kernel::avx2};

// What a run without MORVA_KERNEL takes, best first: the kernels faster
// than the pair loop. AVX-512 with VBMI2 builds the forms in registers
// (about 1.5 times iconv's speed against the pair loop's 1.0); without
// VBMI the forms are written a byte at a time, and AVX-512 measured no
// faster than the pair loop, AVX2 and SSE4 slower.
constexpr text_kernel DEFAULT_PREFERENCE[] = {text_kernel::avx512vbmi2};

// The processor's feature bits (CPUID) and whether the system saves the
// vector registers (XGETBV), read once. The compilers' own checks do not
// name every feature that Highway's targets need (Clang 14 lacks AVX-VNNI,
// VAES and F16C).
struct processor_features {
    uint32_t leaf1_ecx = 0;
    uint32_t leaf7_ebx = 0;
    uint32_t leaf7_ecx = 0;
    uint32_t leaf7_1_eax = 0;
    uint64_t saved_state = 0; // XCR0
};

processor_features read_features()
{
    processor_features f;
#if defined(__x86_64__) || defined(__i386__)
    unsigned int a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid_count(1, 0, &a, &b, &c, &d) == 0)
        return f;
    f.leaf1_ecx = c;
    if (__get_cpuid_count(7, 0, &a, &b, &c, &d) != 0) {
        f.leaf7_ebx = b;
        f.leaf7_ecx = c;
    }
    if (__get_cpuid_count(7, 1, &a, &b, &c, &d) != 0)
        f.leaf7_1_eax = a;
    constexpr uint32_t OSXSAVE = 1u << 27;
    if (f.leaf1_ecx & OSXSAVE) {
        uint32_t low = 0, high = 0;
        __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
        f.saved_state = static_cast<uint64_t>(high) << 32 | low;
    }
#endif
    return f;
}

bool all_set(uint64_t bits, uint64_t wanted) { return (bits & wanted) == wanted; }

// What Highway's targets need of the processor and of the system.
bool processor_runs(text_kernel kernel)
{
    static const processor_features f = read_features();
    // leaf 1 ECX: SSSE3, SSE4.1, SSE4.2, PCLMULQDQ, AES; FMA, AVX, F16C.
    const bool sse4 = all_set(f.leaf1_ecx, 1u << 9 | 1u << 19 | 1u << 20 | 1u << 1 | 1u << 25);
    // leaf 7 EBX: BMI1, AVX2, BMI2; XCR0: the SSE and AVX registers.
    const bool avx2 = sse4 && all_set(f.leaf1_ecx, 1u << 12 | 1u << 28 | 1u << 29)
                      && all_set(f.leaf7_ebx, 1u << 3 | 1u << 5 | 1u << 8) && all_set(f.saved_state, 0x6);
    // leaf 7 EBX: AVX512F, DQ, BW, VL; XCR0: the opmask and ZMM registers.
    const bool avx512 = avx2 && all_set(f.leaf7_ebx, 1u << 16 | 1u << 17 | 1u << 30 | 1u << 31)
                        && all_set(f.saved_state, 0xE0);
    // leaf 7 ECX: VBMI, VBMI2, VAES, VPCLMULQDQ, VNNI, BITALG, VPOPCNTDQ;
    // leaf 7.1 EAX: AVX-VNNI.
    const bool vbmi2 = avx512 && all_set(f.leaf7_ecx, 1u << 1 | 1u << 6 | 1u << 9 | 1u << 10 | 1u << 11 | 1u << 12 | 1u << 14)
                       && all_set(f.leaf7_1_eax, 1u << 4);
    switch (kernel) {
    case text_kernel::avx512vbmi2: return vbmi2;
    case text_kernel::avx512: return avx512;
    case text_kernel::avx2: return avx2;
    case text_kernel::sse4: return sse4;
    default: return true;
    }
}

// The first kernel of a preference that is available, else off.
template <size_t N> text_kernel first_available(const text_kernel (&preference)[N])
{
    for (const text_kernel kernel : preference)
        if (text_kernel_available(kernel))
            return kernel;
    return text_kernel::off;
}

text_kernel best_available() { return first_available(PREFERENCE); }

// MORVA_KERNEL's kernel when it names one that is available; an unknown
// or unavailable name gives none (off), with a message; without the
// variable, the default.
text_kernel first_choice()
{
    const char *named = std::getenv("MORVA_KERNEL");
    text_kernel_named = named != nullptr ? 1 : 0;
    if (named == nullptr)
        return first_available(DEFAULT_PREFERENCE);
    if (std::strcmp(named, "best") == 0)
        return best_available();
    for (int32_t k = 0; k < TEXT_KERNEL_COUNT; k++) {
        const auto kernel = static_cast<text_kernel>(k);
        if (std::strcmp(named, KERNEL_NAMES[k]) == 0 && text_kernel_available(kernel))
            return kernel;
    }
    // Whoever forces a kernel learns when the processor or the build has
    // none by that name (the benchmark relies on it).
    std::fprintf(error_stream, "morva: MORVA_KERNEL=%s: no such kernel here, using off\n", named);
    return text_kernel::off;
}

} // namespace

const char *text_kernel_name(text_kernel kernel) { return KERNEL_NAMES[static_cast<size_t>(kernel)]; }

bool text_kernel_available(text_kernel kernel)
{
    return kernel == text_kernel::off || (greek_window_for(kernel) != nullptr && processor_runs(kernel));
}

text_kernel text_kernel_in_use()
{
    if (text_kernel_choice < 0)
        text_kernel_choice = static_cast<int32_t>(first_choice());
    return static_cast<text_kernel>(text_kernel_choice);
}

bool use_text_kernel(text_kernel kernel)
{
    if (!text_kernel_available(kernel))
        return false;
    text_kernel_choice = static_cast<int32_t>(kernel);
    text_kernel_named = 1;
    return true;
}

greek_window_kernel greek_window_kernel_in_use() { return greek_window_for(text_kernel_in_use()); }

roman_window_kernel roman_window_kernel_in_use()
{
    const text_kernel chosen = text_kernel_in_use();
    if (text_kernel_named != 0)
        return roman_window_for(chosen);
    // The processor stays the same for the whole process.
    static const text_kernel best = best_available();
    return roman_window_for(best);
}

nfd_window_kernel nfd_window_kernel_in_use()
{
    const text_kernel chosen = text_kernel_in_use();
    return nfd_window_for(text_kernel_named != 0 ? chosen : best_available());
}
