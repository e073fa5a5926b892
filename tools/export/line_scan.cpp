// The vector scan of a line's text for its XML escape (line_scan.h),
// compiled by Highway once for each target of the window kernels
// (translator/kernels/targets.h): whole vectors of 16 to 64 bytes copied
// and looked at, where put_xml_line_text's own scan takes 16 at a time.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "line_scan.cpp"
#include "translator/kernels/targets.h"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "line_scan.h"
#include "text_escapes.h"

#if MORVA_KERNEL_TARGET
HWY_BEFORE_NAMESPACE();
namespace line_scan {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using byte_tag = hn::ScalableTag<uint8_t>;
using byte_vector = hn::Vec<byte_tag>;
using byte_mask = hn::Mask<byte_tag>;

// The bytes that xml_line_scan_stops_at gives, as the vector finds them
// (stops_as_found, below, checks the finding against the rule): below the
// blank (its own minimum with 0x1F), "&", and "<" or ">" (0x3C, 0x3E: the
// bytes that are 0x3E with bit 1 set). The constants are made once per
// scan, not once per vector.
struct stop_vectors {
    byte_vector control_max, amp, angle_bit, angle;
    explicit stop_vectors(byte_tag d)
        : control_max(hn::Set(d, uint8_t{0x1F})), amp(hn::Set(d, uint8_t{'&'})), angle_bit(hn::Set(d, uint8_t{2})),
          angle(hn::Set(d, uint8_t{'>'}))
    {
    }
};

HWY_INLINE byte_mask stops_of(byte_vector v, const stop_vectors &stops)
{
    const byte_mask control = hn::Eq(hn::Min(v, stops.control_max), v);
    const byte_mask amp_or_angle = hn::Or(hn::Eq(v, stops.amp), hn::Eq(hn::Or(v, stops.angle_bit), stops.angle));
    return hn::Or(control, amp_or_angle);
}

// The contract of line_scan.h: whole vectors while they last; the last
// bytes by a masked load and store where the target has them (AVX-512,
// whose masked loads never touch the bytes they leave out), else by the
// vector that ends the text, stored over the same bytes before it (out
// holds those as they are: nothing stopped the scan), when the text has
// as many bytes as a vector.
size_t copy_plain_bytes(const char *text, size_t n, char *out)
{
    const byte_tag d;
    const size_t lanes = hn::Lanes(d);
    const stop_vectors stops(d);
    const auto *p = reinterpret_cast<const uint8_t *>(text);
    auto *to = reinterpret_cast<uint8_t *>(out);
    size_t at = 0;
    for (; at + lanes <= n; at += lanes) {
        const byte_vector v = hn::LoadU(d, p + at);
        hn::StoreU(v, d, to + at);
        const intptr_t first = hn::FindFirstTrue(d, stops_of(v, stops));
        if (first >= 0)
            return at + static_cast<size_t>(first);
    }
    if (at == n)
        return n;
#if HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_AVX3_DL
    const byte_mask rest = hn::FirstN(d, n - at);
    const byte_vector v = hn::MaskedLoad(rest, d, p + at);
    hn::BlendedStore(v, rest, d, to + at);
    const intptr_t first = hn::FindFirstTrue(d, hn::And(stops_of(v, stops), rest));
    return first >= 0 ? at + static_cast<size_t>(first) : n;
#else
    if (n < lanes)
        return at;
    // The bytes of it before at were looked at already: none stops.
    const byte_vector v = hn::LoadU(d, p + n - lanes);
    hn::StoreU(v, d, to + n - lanes);
    const intptr_t first = hn::FindFirstTrue(d, stops_of(v, stops));
    return first >= 0 ? n - lanes + static_cast<size_t>(first) : n;
#endif
}

} // namespace HWY_NAMESPACE
} // namespace line_scan
HWY_AFTER_NAMESPACE();
#endif

#if HWY_ONCE
namespace exporter {

namespace {

// What stops_of finds in a byte, one byte at a time: the bytes of the rule.
constexpr bool stops_as_found(unsigned char c)
{
    return (c < 0x1F ? c : 0x1F) == c || c == '&' || (c | 2) == '>';
}

constexpr bool stops_follow_the_rule()
{
    for (unsigned c = 0; c < 0x100; c++) {
        const auto byte = static_cast<unsigned char>(c);
        if (stops_as_found(byte) != xml_line_scan_stops_at(byte))
            return false;
    }
    return true;
}
static_assert(stops_follow_the_rule());

size_t copy_no_bytes(const char *, size_t, char *) { return 0; }

} // namespace

std::atomic<plain_bytes_scan> chosen_xml_line_scan{nullptr};

plain_bytes_scan xml_line_scan_for(text_kernel kernel)
{
    switch (kernel) {
#if HWY_TARGETS & HWY_AVX3_DL
    case text_kernel::avx512vbmi2: return &line_scan::N_AVX3_DL::copy_plain_bytes;
#endif
#if HWY_TARGETS & HWY_AVX3
    case text_kernel::avx512: return &line_scan::N_AVX3::copy_plain_bytes;
#endif
#if HWY_TARGETS & HWY_AVX2
    case text_kernel::avx2: return &line_scan::N_AVX2::copy_plain_bytes;
#endif
#if HWY_TARGETS & HWY_SSE4
    case text_kernel::sse4: return &line_scan::N_SSE4::copy_plain_bytes;
#endif
    case text_kernel::off: return &copy_no_bytes;
    default: return nullptr;
    }
}

bool use_xml_line_scan(text_kernel kernel)
{
    if (!text_kernel_available(kernel) || xml_line_scan_for(kernel) == nullptr)
        return false;
    chosen_xml_line_scan.store(xml_line_scan_for(kernel), std::memory_order_relaxed);
    return true;
}

plain_bytes_scan choose_xml_line_scan()
{
    constexpr text_kernel preference[] = {text_kernel::avx512vbmi2, text_kernel::avx512, text_kernel::avx2,
                                          text_kernel::sse4, text_kernel::off};
    for (const text_kernel kernel : preference)
        if (use_xml_line_scan(kernel))
            break;
    return chosen_xml_line_scan.load(std::memory_order_relaxed);
}

} // namespace exporter
#endif
