// UTF-8 into two-byte units (ucs2_decoder.h). ICU's decoder takes some
// three times as long as the converter takes to write the text; on
// AVX-512 with VBMI2 the well-formed windows of 64 bytes go first by
// vector steps (compiled by Highway for that target alone), and ICU
// decodes whatever they leave: the end of the text, and any window they
// do not judge well-formed, which ICU then judges itself.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "ucs2_decoder.cpp"
#ifndef HWY_WANT_AVX3_DL
#define HWY_WANT_AVX3_DL
#endif
#ifndef HWY_TARGETS
#define HWY_TARGETS (HWY_AVX3_DL | HWY_STATIC_TARGET)
#endif
// As for the window kernels: no Highway library is linked, so Highway's
// debug checks, which report through it, stay off.
#ifndef HWY_IS_DEBUG_BUILD
#define HWY_IS_DEBUG_BUILD 0
#endif
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "ucs2_decoder.h"

#ifndef MORVA_UCS2_DECODER_ONCE
#define MORVA_UCS2_DECODER_ONCE
namespace ucs2_decoder {

// How far the vector steps went: bytes read, units written, and the
// highest byte of those read.
struct decoded_span {
    size_t bytes = 0;
    size_t units = 0;
    unsigned char highest = 0;
};

using window_steps = decoded_span (*)(const unsigned char *bytes, size_t size, uint16_t *out,
                                      size_t count);

// The facts of the whole windows at the start of bytes, and how many
// bytes they cover.
struct counted_span {
    size_t characters = 0;
    unsigned char highest = 0;
    size_t bytes = 0;
};

using counting_steps = counted_span (*)(const unsigned char *bytes, size_t size);

} // namespace ucs2_decoder
#endif

HWY_BEFORE_NAMESPACE();
namespace ucs2_decoder {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET == HWY_AVX3_DL
using byte_tag = hn::ScalableTag<uint8_t>; // 64 lanes
using byte_vector = hn::Vec<byte_tag>;
using byte_mask = hn::Mask<byte_tag>;
using half_tag = hn::Half<byte_tag>;
using unit_tag = hn::Repartition<uint16_t, byte_tag>; // 32 lanes
using unit_vector = hn::Vec<unit_tag>;

constexpr size_t WINDOW = 64;

HWY_INLINE uint64_t bits_of(byte_mask m)
{
    uint8_t bytes[8] = {};
    hn::StoreMaskBits(byte_tag(), m, bytes);
    uint64_t bits;
    std::memcpy(&bits, bytes, sizeof bits);
    return bits;
}

HWY_INLINE byte_mask mask_of(uint64_t bits)
{
    uint8_t bytes[8];
    std::memcpy(bytes, &bits, sizeof bytes);
    return hn::LoadMaskBits(byte_tag(), bytes);
}

// The lanes whose bits under mask are value.
HWY_INLINE byte_mask masked_is(byte_vector v, uint8_t mask, uint8_t value)
{
    const byte_tag d;
    return hn::Eq(hn::And(v, hn::Set(d, mask)), hn::Set(d, value));
}

// (Highway 1.0 has no MaxOfLanes of bytes in 64-byte vectors.)
HWY_INLINE unsigned char highest_lane(byte_vector v)
{
    HWY_ALIGN uint8_t lanes[WINDOW];
    hn::Store(v, byte_tag(), lanes);
    uint8_t highest = 0;
    for (const uint8_t lane : lanes)
        highest = std::max(highest, lane);
    return highest;
}

// The characters' units from their first three bytes (lead, second,
// third: whatever follows a shorter character is masked out).
HWY_INLINE unit_vector units_of(hn::Vec<half_tag> lead8, hn::Vec<half_tag> second8,
                                hn::Vec<half_tag> third8)
{
    const unit_tag d;
    const unit_vector lead = hn::PromoteTo(d, lead8);
    const unit_vector second = hn::And(hn::PromoteTo(d, second8), hn::Set(d, 0x3F));
    const unit_vector third = hn::And(hn::PromoteTo(d, third8), hn::Set(d, 0x3F));
    const unit_vector of_two = hn::Or(hn::ShiftLeft<6>(hn::And(lead, hn::Set(d, 0x1F))), second);
    const unit_vector of_three = hn::Or(hn::Or(hn::ShiftLeft<12>(lead), hn::ShiftLeft<6>(second)),
                                        third); // the lead's top bits shift out
    const auto lead_class = hn::And(lead, hn::Set(d, 0xE0));
    return hn::IfThenElse(hn::Eq(lead_class, hn::Set(d, 0xE0)), of_three,
                          hn::IfThenElse(hn::Eq(lead_class, hn::Set(d, 0xC0)), of_two, lead));
}

// The characters of a window that are known whole and well-formed: the
// bits of their lead bytes, and where the next character begins.
struct window_cut {
    uint64_t leads = 0;
    size_t next = 0;
};

// The cut of the window whose bytes are first (and second, the same bytes
// one on), none (no leads) when the window is not well-formed: each lead
// byte must be followed by exactly the continuation bytes (10xxxxxx) that
// it announces (C2 to DF one, E0 to EF two), no E0 by fewer than A0 (an
// overlong form), no ED by A0 or more (a surrogate); C0, C1 and F0 to FF
// (four-byte characters, beyond U+FFFF) are left to ICU. The characters taken are those before the
// window's last lead byte, whose own end may lie beyond the window.
HWY_INLINE window_cut whole_characters(byte_vector first, byte_vector second)
{
    const byte_tag d;
    const uint64_t leads = ~bits_of(masked_is(first, 0xC0, 0x80));
    const uint64_t of_two_or_more = bits_of(masked_is(first, 0xC0, 0xC0));
    const uint64_t of_three = bits_of(masked_is(first, 0xE0, 0xE0));
    const byte_mask refused =
        hn::Or(hn::Or(masked_is(first, 0xF0, 0xF0), masked_is(first, 0xFE, 0xC0)),
               hn::Or(hn::And(hn::Eq(first, hn::Set(d, 0xE0)), masked_is(second, 0xE0, 0x80)),
                      hn::And(hn::Eq(first, hn::Set(d, 0xED)), masked_is(second, 0xE0, 0xA0))));
    const uint64_t continued = (of_two_or_more << 1) | (of_three << 2);
    // Lane 0 is continued by nothing: it must be a lead byte.
    if (bits_of(refused) != 0 || continued != ~leads)
        return {};
    const auto last = static_cast<size_t>(63 - std::countl_zero(leads));
    return {leads & ((uint64_t{1} << last) - 1), last};
}

// Whole windows while 66 bytes are left to read (a window and the two
// bytes after it, read as the second and third bytes) and room for 64
// units; every store stays inside out[0, count).
decoded_span decode_windows(const unsigned char *bytes, size_t size, uint16_t *out, size_t count)
{
    const byte_tag d;
    const half_tag dh;
    const unit_tag du;
    decoded_span done;
    byte_vector highest = hn::Zero(d);
    while (done.bytes + WINDOW + 2 <= size && done.units + WINDOW <= count) {
        const unsigned char *p = bytes + done.bytes;
        const byte_vector first = hn::LoadU(d, p), second = hn::LoadU(d, p + 1),
                          third = hn::LoadU(d, p + 2);
        const window_cut cut = whole_characters(first, second);
        if (cut.leads == 0)
            break;
        // The bytes of the characters taken: the continuation bytes of the
        // last one, beyond, are below the lead bytes.
        highest = hn::Max(highest, hn::IfThenElseZero(hn::FirstN(d, cut.next), first));
        const byte_mask take = mask_of(cut.leads);
        const byte_vector leads = hn::Compress(first, take), seconds = hn::Compress(second, take),
                          thirds = hn::Compress(third, take);
        const auto characters = static_cast<size_t>(std::popcount(cut.leads));
        hn::StoreU(units_of(hn::LowerHalf(dh, leads), hn::LowerHalf(dh, seconds),
                            hn::LowerHalf(dh, thirds)),
                   du, out + done.units);
        if (characters > hn::Lanes(du))
            hn::StoreU(units_of(hn::UpperHalf(dh, leads), hn::UpperHalf(dh, seconds),
                                hn::UpperHalf(dh, thirds)),
                       du, out + done.units + hn::Lanes(du));
        done.units += characters;
        done.bytes += cut.next;
    }
    done.highest = highest_lane(highest);
    return done;
}

// The characters and the highest byte of the whole windows of bytes.
counted_span count_windows(const unsigned char *bytes, size_t size)
{
    const byte_tag d;
    counted_span counted;
    byte_vector highest = hn::Zero(d);
    for (; counted.bytes + WINDOW <= size; counted.bytes += WINDOW) {
        const byte_vector window = hn::LoadU(d, bytes + counted.bytes);
        highest = hn::Max(highest, window);
        counted.characters +=
            WINDOW - hn::CountTrue(d, masked_is(window, 0xC0, 0x80)); // all but continuation bytes
    }
    counted.highest = highest_lane(highest);
    return counted;
}
#endif

} // namespace HWY_NAMESPACE
} // namespace ucs2_decoder
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include <unicode/ustring.h>

#include <algorithm>
#include <climits>

#include "translator/kernels/kernels.h"

namespace ucs2_decoder {

namespace {

window_steps window_steps_here()
{
#if HWY_TARGETS & HWY_AVX3_DL
    if (text_kernel_available(text_kernel::avx512vbmi2))
        return &N_AVX3_DL::decode_windows;
#endif
    return nullptr;
}

counting_steps counting_steps_here()
{
#if HWY_TARGETS & HWY_AVX3_DL
    if (text_kernel_available(text_kernel::avx512vbmi2))
        return &N_AVX3_DL::count_windows;
#endif
    return nullptr;
}

// The steps of this processor, chosen at the first call.
window_steps steps()
{
    static const window_steps chosen = window_steps_here();
    return chosen;
}

} // namespace

text_facts facts_byte_by_byte(std::string_view bytes)
{
    text_facts facts;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        facts.characters += (byte & 0xC0) != 0x80;
        facts.highest = std::max(facts.highest, byte);
    }
    return facts;
}

text_facts facts_of(std::string_view bytes)
{
    static const counting_steps count_windows = counting_steps_here();
    if (count_windows == nullptr)
        return facts_byte_by_byte(bytes);
    const counted_span counted =
        count_windows(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
    const text_facts rest = facts_byte_by_byte(bytes.substr(counted.bytes));
    return {counted.characters + rest.characters, std::max(counted.highest, rest.highest)};
}

bool decode_by_icu(std::string_view bytes, uint16_t *out, size_t count)
{
    if (bytes.size() > static_cast<size_t>(INT32_MAX) || count > static_cast<size_t>(INT32_MAX))
        return false;
    UErrorCode error = U_ZERO_ERROR;
    int32_t written = 0;
    u_strFromUTF8(reinterpret_cast<UChar *>(out), static_cast<int32_t>(count), &written,
                  bytes.data(), static_cast<int32_t>(bytes.size()), &error);
    return U_SUCCESS(error) &&
           static_cast<size_t>(written) == count; // a warning: the units fill out exactly
}

std::optional<text_facts> decode_into(std::string_view bytes, uint16_t *out, size_t room)
{
    decoded_span done;
    if (const window_steps take_windows = steps(); take_windows != nullptr)
        done = take_windows(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(),
                            out, room);
    const std::string_view rest = bytes.substr(done.bytes);
    if (rest.size() > static_cast<size_t>(INT32_MAX))
        return std::nullopt;
    const auto capacity = static_cast<int32_t>(std::min(room - done.units, static_cast<size_t>(INT32_MAX)));
    UErrorCode error = U_ZERO_ERROR;
    int32_t written = 0;
    u_strFromUTF8(reinterpret_cast<UChar *>(out + done.units), capacity, &written, rest.data(),
                  static_cast<int32_t>(rest.size()), &error);
    const text_facts rest_facts = facts_byte_by_byte(rest);
    // A character beyond U+FFFF is two units (a surrogate pair) for one character.
    if (U_FAILURE(error) || static_cast<size_t>(written) != rest_facts.characters)
        return std::nullopt;
    return text_facts{done.units + rest_facts.characters, std::max(done.highest, rest_facts.highest)};
}

bool decode(std::string_view bytes, uint16_t *out, size_t count)
{
    const std::optional<text_facts> facts = decode_into(bytes, out, count);
    return facts && facts->characters == count;
}

bool windows_available()
{
    return steps() != nullptr;
}

} // namespace ucs2_decoder
#endif
