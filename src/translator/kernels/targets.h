// The targets that Highway compiles the window kernels for: AVX-512 with
// VBMI2 (Highway's AVX3_DL, whose byte compress writes the output), AVX-512,
// AVX2 and SSE4 (16-byte windows, for processors without AVX2). The
// compiler's own baseline is always among them, as Highway requires.
#ifndef HWY_WANT_AVX3_DL
#define HWY_WANT_AVX3_DL
#endif
#ifndef HWY_TARGETS
#define HWY_TARGETS (HWY_AVX3_DL | HWY_AVX3 | HWY_AVX2 | HWY_SSE4 | HWY_STATIC_TARGET)
#endif
// Highway's debug checks (on in Debug and sanitizer builds) report through
// hwy::Abort, which lives in libhwy, and the converter links no Highway
// library: they stay off. The kernels' lane indices are constants, and the
// sanitizers still check every load and store.
#ifndef HWY_IS_DEBUG_BUILD
#define HWY_IS_DEBUG_BUILD 0
#endif
// The targets that get a kernel, of those Highway compiles: the four the
// dispatch knows; the compiler's baseline, compiled too, gets none.
#ifndef MORVA_KERNEL_TARGET
#define MORVA_KERNEL_TARGET \
    (HWY_TARGET == HWY_AVX3_DL || HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_AVX2 || HWY_TARGET == HWY_SSE4)
#endif
