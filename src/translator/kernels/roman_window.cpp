// The Roman window kernel (contract in kernels.h), compiled by Highway once
// for each target of HWY_TARGETS. Most bytes of Roman text are written as
// they are: letters, blanks, digits, most punctuation. A window is one
// vector of bytes; two nibble lookups tell those bytes from the rest, the
// whole window is stored as it came (a plain line start replaced by its
// line feed), and the output moves on by the bytes before the first other
// one. That byte, when the Roman table gives its form at once (":", "_",
// the grave accent), is written from the table and the next window starts
// after it; any other ends the kernel's turn.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "translator/kernels/roman_window.cpp"
#include "translator/kernels/targets.h"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "line_start.h"
#include "translator/kernels/kernels.h"
#include "translator/loops.h"
#include "translator/tables.h"

#ifndef MORVA_ROMAN_WINDOW_ONCE
#define MORVA_ROMAN_WINDOW_ONCE
namespace roman_window_tables {

// A byte that the Roman loop writes at once (roman_byte_is_plain) as
// itself, one byte: its fixed character is the byte.
constexpr bool written_as_itself(int32_t b)
{
    if (!roman_byte_is_plain(b))
        return false;
    const utf8_form form = utf8_form_of(fixed_character(ROMAN, b));
    return form.length == 1 && static_cast<unsigned char>(form.bytes[0]) == b;
}

// A byte after LEAD_NEXT_LINE that makes it a plain line start.
constexpr bool after_lone_line_code(int32_t b) { return is_lone_next_line_code(LEAD_NEXT_LINE, b); }

// A set of bytes below 0x80 as two tables of 16 for a lookup by each
// nibble: bit h of by_low[l] is set when the byte h << 4 | l is a member,
// and by_high[h] is that one bit (none for the bytes with the high bit
// set). A byte is a member when the entries of its two nibbles share a bit.
struct nibble_lookup {
    alignas(16) std::array<uint8_t, 16> by_low{};
    alignas(16) std::array<uint8_t, 16> by_high{};
    template <class Member> constexpr explicit nibble_lookup(Member is_member)
    {
        for (int32_t h = 0; h < 8; h++) {
            by_high[static_cast<size_t>(h)] = static_cast<uint8_t>(1u << h);
            for (int32_t l = 0; l < 16; l++)
                if (is_member(h << 4 | l))
                    by_low[static_cast<size_t>(l)] = static_cast<uint8_t>(by_low[static_cast<size_t>(l)] | 1u << h);
        }
    }
    constexpr bool member(int32_t b) const
    {
        return (by_low[static_cast<size_t>(b & 15)] & by_high[static_cast<size_t>(b >> 4)]) != 0;
    }
};

inline constexpr nibble_lookup AS_ITSELF{written_as_itself};
inline constexpr nibble_lookup AFTER_LINE_CODE{after_lone_line_code};

// Each lookup holds its set, and no byte with the high bit set is in one;
// the lone line code is LEAD_NEXT_LINE and a byte of that set.
template <class Member> constexpr bool lookup_holds(const nibble_lookup &lookup, Member is_member)
{
    for (int32_t b = 0; b < 256; b++)
        if (lookup.member(b) != is_member(b) || (b >= 0x80 && is_member(b)))
            return false;
    return true;
}

constexpr bool line_code_is_one_byte_and_a_set()
{
    for (int32_t code = 0; code < 256; code++)
        for (int32_t next = 0; next < 256; next++)
            if (is_lone_next_line_code(code, next) != (code == LEAD_NEXT_LINE && after_lone_line_code(next)))
                return false;
    return true;
}

static_assert(lookup_holds(AS_ITSELF, written_as_itself) && lookup_holds(AFTER_LINE_CODE, after_lone_line_code));
static_assert(line_code_is_one_byte_and_a_set() && utf8_form_of(PLAIN_LINE_START).length == 1);
static_assert(AS_ITSELF.member('a') && AS_ITSELF.member('Z') && AS_ITSELF.member(' ') && AS_ITSELF.member(','));
static_assert(!AS_ITSELF.member(':') && !AS_ITSELF.member('_') && !AS_ITSELF.member('/') && !AS_ITSELF.member(0));
static_assert(!AS_ITSELF.member('{') && !AS_ITSELF.member('-') && !AS_ITSELF.member(LEAD_NEXT_LINE));

} // namespace roman_window_tables
#endif

#include "translator/kernels/window_vectors-inl.h"

#if MORVA_KERNEL_TARGET
HWY_BEFORE_NAMESPACE();
namespace roman_window {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;
using window_vectors::HWY_NAMESPACE::bits_of;
using window_vectors::HWY_NAMESPACE::byte_mask;
using window_vectors::HWY_NAMESPACE::byte_tag;
using window_vectors::HWY_NAMESPACE::byte_vector;

// A nibble lookup in vectors.
struct nibble_vectors {
    byte_vector by_low;
    byte_vector by_high;
};

HWY_INLINE nibble_vectors vectors_of(byte_tag d, const roman_window_tables::nibble_lookup &lookup)
{
    return {hn::LoadDup128(d, lookup.by_low.data()), hn::LoadDup128(d, lookup.by_high.data())};
}

// The lanes of v that hold a member of the lookup's set.
HWY_INLINE byte_mask members(byte_tag d, byte_vector v, const nibble_vectors &lookup)
{
    const byte_vector low = hn::TableLookupBytes(lookup.by_low, hn::And(v, hn::Set(d, uint8_t{0x0F})));
    const byte_vector high = hn::TableLookupBytes(lookup.by_high, hn::ShiftRight<4>(v));
    // (Not TestBit, which asks for every bit of high: a byte with the high
    // bit set has none.)
    return hn::Ne(hn::And(low, high), hn::Zero(d));
}

// The window at p: its bytes as the output takes them (with PlainLines,
// each plain line start as PLAIN_LINE_START), the lanes taken, and the
// plain line starts.
struct window {
    byte_vector out;
    byte_mask taken;
    byte_mask lines;
};

template <bool PlainLines>
HWY_INLINE window read_window(byte_tag d, const unsigned char *p, const nibble_vectors &as_itself,
                              const nibble_vectors &after_line_code)
{
    const byte_vector v = hn::LoadU(d, p);
    const byte_mask same = members(d, v, as_itself);
    if constexpr (!PlainLines)
        return {v, same, hn::MaskFromVec(hn::Zero(d))};
    const byte_mask lines = hn::And(hn::Eq(v, hn::Set(d, uint8_t{LEAD_NEXT_LINE})),
                                    members(d, hn::LoadU(d, p + 1), after_line_code));
    return {hn::IfThenElse(lines, hn::Set(d, static_cast<uint8_t>(PLAIN_LINE_START)), v), hn::Or(same, lines),
            lines};
}

// With PlainLines a window reads one byte past itself, the byte after a
// line code in its last lane.
template <bool PlainLines>
kernel_cursor take_windows(const unsigned char *p, const unsigned char *limit, char *out)
{
    const byte_tag d;
    const ptrdiff_t lanes = static_cast<ptrdiff_t>(hn::Lanes(d));
    const nibble_vectors as_itself = vectors_of(d, roman_window_tables::AS_ITSELF);
    const nibble_vectors after_line_code = vectors_of(d, roman_window_tables::AFTER_LINE_CODE);
    int32_t line_starts = 0;
    while (limit - p >= lanes + (PlainLines ? 1 : 0)) {
        const window w = read_window<PlainLines>(d, p, as_itself, after_line_code);
        hn::StoreU(w.out, d, reinterpret_cast<uint8_t *>(out));
        if (hn::AllTrue(d, w.taken)) {
            if constexpr (PlainLines)
                line_starts += static_cast<int32_t>(hn::CountTrue(d, w.lines));
            p += lanes;
            out += lanes;
            continue;
        }
        const size_t kept = hn::FindKnownFirstTrue(d, hn::Not(w.taken));
        if constexpr (PlainLines)
            line_starts += std::popcount(bits_of(d, w.lines) & ((uint64_t{1} << kept) - 1));
        p += kept;
        out += kept;
        // The byte there: written from the Roman table when the table
        // gives its form at once, else the kernel's turn ends.
        const uint8_t code = roman_plain.code[*p];
        if (code > PLAIN_FORM_MAX)
            break;
        put_bytes(out, roman_plain.bytes[*p]);
        out += code;
        p++;
    }
    return {p, out, line_starts};
}

kernel_cursor take_roman_windows(const unsigned char *p, const unsigned char *limit, char *out, bool plain_lines)
{
    return plain_lines ? take_windows<true>(p, limit, out) : take_windows<false>(p, limit, out);
}

} // namespace HWY_NAMESPACE
} // namespace roman_window
HWY_AFTER_NAMESPACE();
#endif

#if HWY_ONCE
roman_window_kernel roman_window_for(text_kernel kernel)
{
    switch (kernel) {
#if HWY_TARGETS & HWY_AVX3_DL
    case text_kernel::avx512vbmi2: return &roman_window::N_AVX3_DL::take_roman_windows;
#endif
#if HWY_TARGETS & HWY_AVX3
    case text_kernel::avx512: return &roman_window::N_AVX3::take_roman_windows;
#endif
#if HWY_TARGETS & HWY_AVX2
    case text_kernel::avx2: return &roman_window::N_AVX2::take_roman_windows;
#endif
#if HWY_TARGETS & HWY_SSE4
    case text_kernel::sse4: return &roman_window::N_SSE4::take_roman_windows;
#endif
    default: return nullptr;
    }
}
#endif
