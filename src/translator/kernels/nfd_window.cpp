// The NFD window kernel (contract in kernels.h), compiled by Highway once
// for each target of HWY_TARGETS. It serves --nfd under -V, where the
// converter keeps its plain forms (elsewhere it writes the decomposed ones,
// nfd_from_decomposed_forms). The converter's text is in NFD already
// but for the precomposed Greek characters of the vowel tables, about one
// character in six of Greek text: a window is one vector of bytes, the
// lead bytes of the characters that the table of decomposed_forms.h may
// change are found by comparisons, the bytes between them are copied by
// whole-vector stores, and each such character is written from the table.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "translator/kernels/nfd_window.cpp"
#include "translator/kernels/targets.h"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

#include <array>
#include <bit>
#include <cstddef>
#include <cstring>

#include "decomposed_forms.h"
#include "translator/kernels/kernels.h"
#include "translator/kernels/window_vectors-inl.h"

#ifndef MORVA_NFD_WINDOW_ONCE
#define MORVA_NFD_WINDOW_ONCE
namespace nfd_window_tables {

// The trail bytes after lead (0xCE or 0xCF) of the characters whose NFD
// form differs from them: the first and the last. The kernel sends every
// character between them to the table, which writes the others as they are.
struct trail_range {
    unsigned char first = 0xFF;
    unsigned char last = 0;
};

constexpr trail_range changing_trails(int32_t lead)
{
    trail_range range;
    for (int32_t trail = 0x80; trail < 0xC0; trail++) {
        const decomposed_form &form = greek_decomposed.greek[static_cast<size_t>(((lead & 1) << 6) | (trail & 0x3F))];
        const bool same = form.length == 2 && static_cast<unsigned char>(form.bytes[0]) == lead
                          && static_cast<unsigned char>(form.bytes[1]) == trail;
        if (!same) {
            range.first = std::min(range.first, static_cast<unsigned char>(trail));
            range.last = static_cast<unsigned char>(trail);
        }
    }
    return range;
}

inline constexpr trail_range CE_CHANGES = changing_trails(0xCE);
inline constexpr trail_range CF_CHANGES = changing_trails(0xCF);
// The small letters without diacritics stay outside (the vowel tables'
// tonos forms: U+0386..U+03B0 and U+03CA..U+03D4).
static_assert(CE_CHANGES.first == 0x86 && CE_CHANGES.last == 0xB0 && CF_CHANGES.first == 0x8A);

// The NFD forms of both blocks in one table, so that the kernel finds
// either by one index: a key byte, from the character's last two bytes
// as decomposition_at takes them, and 256 more for Greek Extended.
inline constexpr size_t EXTENDED_FIRST = 0x100;

struct nfd_entry {
    std::array<char, DECOMPOSED_MAX> bytes{};
    uint64_t length = 0;
};

struct nfd_entries {
    std::array<nfd_entry, 2 * EXTENDED_FIRST> entry{};
    constexpr nfd_entries()
    {
        for (size_t i = 0; i < greek_decomposed.greek.size(); i++)
            put(entry[i], greek_decomposed.greek[i]);
        for (size_t i = 0; i < greek_decomposed.extended.size(); i++)
            put(entry[EXTENDED_FIRST + i], greek_decomposed.extended[i]);
    }
    static constexpr void put(nfd_entry &e, const decomposed_form &form)
    {
        e.bytes = form.bytes;
        e.length = static_cast<uint64_t>(form.length);
    }
};

inline constexpr nfd_entries NFD_ENTRIES{};

} // namespace nfd_window_tables
#endif

#if MORVA_KERNEL_TARGET
HWY_BEFORE_NAMESPACE();
namespace nfd_window {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;
using window_vectors::HWY_NAMESPACE::bits_of;
using window_vectors::HWY_NAMESPACE::byte_mask;
using window_vectors::HWY_NAMESPACE::byte_tag;
using window_vectors::HWY_NAMESPACE::byte_vector;
using window_vectors::HWY_NAMESPACE::in_range;
using window_vectors::HWY_NAMESPACE::WINDOW_MAX;

// The characters of the window at p that the table may change: every
// character of Greek Extended (0xE1, then 0xBC..0xBF and a trail byte),
// and those of the Greek block whose trail byte lies in the range of its
// lead. The others are copied as they are, as the table would write them.
struct window_leads {
    uint64_t leads;    // their lead bytes
    uint64_t extended; // those of Greek Extended
};

// Finds the characters to change and stores the key of every byte's
// character (as if it were one) in keys.
HWY_INLINE window_leads changing_leads(byte_tag d, const unsigned char *p, uint8_t *keys)
{
    using nfd_window_tables::CE_CHANGES;
    using nfd_window_tables::CF_CHANGES;
    const byte_vector v = hn::LoadU(d, p);
    const byte_vector next = hn::LoadU(d, p + 1);
    const byte_vector after_next = hn::LoadU(d, p + 2);
    const byte_mask ce = hn::And(hn::Eq(v, hn::Set(d, 0xCE)), in_range(d, next, CE_CHANGES.first, CE_CHANGES.last));
    const byte_mask cf = hn::And(hn::Eq(v, hn::Set(d, 0xCF)), in_range(d, next, CF_CHANGES.first, CF_CHANGES.last));
    const byte_mask extended = hn::And(hn::And(hn::Eq(v, hn::Set(d, 0xE1)), in_range(d, next, 0xBC, 0xBF)),
                                       in_range(d, after_next, 0x80, 0xBF));
    const byte_vector low_six = hn::Set(d, 0x3F);
    const byte_vector greek_key = hn::Or(hn::And(hn::ShiftLeft<6>(v), hn::Set(d, 0x40)), hn::And(next, low_six));
    const byte_vector extended_key = hn::Or(hn::ShiftLeft<6>(next), hn::And(after_next, low_six));
    hn::StoreU(hn::IfThenElse(extended, extended_key, greek_key), d, keys);
    return {bits_of(d, hn::Or(extended, hn::Or(ce, cf))), bits_of(d, extended)};
}

// Writes the character at lead (one that changing_leads found) from the
// table; returns the bytes taken.
HWY_INLINE size_t put_decomposed(const uint8_t *keys, const window_leads &found, size_t lead, char *&out)
{
    const uint64_t extended = found.extended >> lead & 1;
    const nfd_window_tables::nfd_entry &entry =
        nfd_window_tables::NFD_ENTRIES.entry[keys[lead] + extended * nfd_window_tables::EXTENDED_FIRST];
    std::memcpy(out, entry.bytes.data(), DECOMPOSED_MAX);
    out += entry.length;
    return 2 + extended;
}

// The copies between the characters changed are of 32 bytes (16 with
// SSE4): most gaps are shorter. (16 and 64 measured the same.)
using copy_tag = hn::CappedTag<uint8_t, 32>;

// Copies the bytes [from, to) of the window at p, by stores of copy_tag's
// width (the last one may store past to).
HWY_INLINE void copy_bytes(const unsigned char *p, size_t from, size_t to, char *&out)
{
    const copy_tag d;
    const size_t width = hn::Lanes(d);
    for (size_t done = from;; done += width) {
        hn::StoreU(hn::LoadU(d, p + done), d, reinterpret_cast<uint8_t *>(out + (done - from)));
        if (done + width >= to)
            break;
    }
    out += to - from;
}

nfd_cursor decompose_windows(const unsigned char *p, const unsigned char *end, char *out, const char *out_end)
{
    const byte_tag d;
    const size_t lanes = hn::Lanes(d);
    // A window reads up to two windows and three bytes from p, and writes at
    // most three times the bytes it takes (lanes + 2 at most), with a
    // whole vector past them.
    while (static_cast<size_t>(end - p) >= 2 * lanes + 3 && static_cast<size_t>(out_end - out) >= 4 * lanes + 8) {
        alignas(64) uint8_t keys[WINDOW_MAX];
        const window_leads found = changing_leads(d, p, keys);
        size_t at = 0;
        // No lead lies inside a character taken (its other bytes are trail
        // bytes): the next lead is the next bit, which keeps the bits apart
        // from the table's loads.
        for (uint64_t leads = found.leads; leads != 0; leads &= leads - 1) {
            const auto lead = static_cast<size_t>(std::countr_zero(leads));
            copy_bytes(p, at, lead, out);
            at = lead + put_decomposed(keys, found, lead, out);
        }
        if (at < lanes) {
            copy_bytes(p, at, lanes, out);
            at = lanes;
        }
        p += at;
    }
    return {p, out};
}

} // namespace HWY_NAMESPACE
} // namespace nfd_window
HWY_AFTER_NAMESPACE();
#endif

#if HWY_ONCE
nfd_window_kernel nfd_window_for(text_kernel kernel)
{
    switch (kernel) {
#if HWY_TARGETS & HWY_AVX3_DL
    case text_kernel::avx512vbmi2: return &nfd_window::N_AVX3_DL::decompose_windows;
#endif
#if HWY_TARGETS & HWY_AVX3
    case text_kernel::avx512: return &nfd_window::N_AVX3::decompose_windows;
#endif
#if HWY_TARGETS & HWY_AVX2
    case text_kernel::avx2: return &nfd_window::N_AVX2::decompose_windows;
#endif
#if HWY_TARGETS & HWY_SSE4
    case text_kernel::sse4: return &nfd_window::N_SSE4::decompose_windows;
#endif
    default: return nullptr;
    }
}
#endif
