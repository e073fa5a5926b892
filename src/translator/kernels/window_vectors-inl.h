// The vector types and helpers that every window kernel uses, compiled
// once per Highway target: a kernel's source includes this header after
// <hwy/foreach_target.h>, which includes the kernel again for each target,
// and the include guard below toggles with HWY_TARGET_TOGGLE so that each
// of those passes gets the helpers of its own target.
#if defined(MORVA_WINDOW_VECTORS_INL_H) == defined(HWY_TARGET_TOGGLE) // NOLINT
#ifdef MORVA_WINDOW_VECTORS_INL_H
#undef MORVA_WINDOW_VECTORS_INL_H
#else
#define MORVA_WINDOW_VECTORS_INL_H
#endif

#include <hwy/highway.h>

#include <cstdint>
#include <cstring>

HWY_BEFORE_NAMESPACE();
namespace window_vectors {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// A window: one whole vector of bytes.
using byte_tag = hn::ScalableTag<uint8_t>;
using byte_vector = hn::Vec<byte_tag>;
using byte_mask = hn::Mask<byte_tag>;

// The widest window: 64 bytes (AVX-512).
constexpr size_t WINDOW_MAX = 64;

// The lanes of a mask as bits, lane 0 lowest.
HWY_INLINE uint64_t bits_of(byte_tag d, byte_mask m)
{
    uint8_t bytes[8] = {};
    hn::StoreMaskBits(d, m, bytes);
    uint64_t bits;
    std::memcpy(&bits, bytes, sizeof bits);
    return bits;
}

// The mask of the lanes whose bits are set, lane 0 lowest.
HWY_INLINE byte_mask mask_of(byte_tag d, uint64_t bits)
{
    uint8_t bytes[8];
    std::memcpy(bytes, &bits, sizeof bytes);
    return hn::LoadMaskBits(d, bytes);
}

// The lanes of v in [first, last]: v - first, with wrap-around, at most
// last - first.
HWY_INLINE byte_mask in_range(byte_tag d, byte_vector v, uint8_t first, uint8_t last)
{
    const byte_vector offset = hn::Sub(v, hn::Set(d, first));
    return hn::Eq(hn::Min(offset, hn::Set(d, static_cast<uint8_t>(last - first))), offset);
}

// The lanes of v at or above 0x80.
HWY_INLINE byte_mask high_bit_set(byte_tag d, byte_vector v)
{
    const hn::RebindToSigned<byte_tag> ds;
    return hn::RebindMask(d, hn::Lt(hn::BitCast(ds, v), hn::Zero(ds)));
}

#if HWY_TARGET == HWY_AVX3_DL
// Lookups of bytes across a whole vector (VBMI), which Highway 1.0 offers
// for no lane narrower than 32 bits: the intrinsics themselves.

// Each lane of index, by its low seven bits, looked up in the 128 bytes at
// table (vpermi2b).
HWY_INLINE byte_vector lookup_128(const uint8_t *table, byte_vector index)
{
    const byte_tag d;
    return byte_vector{_mm512_permutex2var_epi8(hn::Load(d, table).raw, index.raw, hn::Load(d, table + 64).raw)};
}

// Lane i: lane index[i] of low, or of high where bit 6 of index[i] is set
// (vpermi2b).
HWY_INLINE byte_vector pick_of_two(byte_vector low, byte_vector high, byte_vector index)
{
    return byte_vector{_mm512_permutex2var_epi8(low.raw, index.raw, high.raw)};
}

// Lane i: lane index[i] of v, by its low six bits (vpermb).
HWY_INLINE byte_vector pick_of(byte_vector v, byte_vector index)
{
    return byte_vector{_mm512_permutexvar_epi8(index.raw, v.raw)};
}
#endif

} // namespace HWY_NAMESPACE
} // namespace window_vectors
HWY_AFTER_NAMESPACE();

#endif // the toggled guard
