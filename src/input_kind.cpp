// A Beta Code file is 7-bit text with runs of ID-code bytes (0x80 and
// above) before its lines. Those runs are almost never well-formed UTF-8:
// the lone next-line code 0x80, the end of a block 0xFE, a level code
// after a letter are each ill-formed. A UTF-8 text (a converted output, a
// file from elsewhere) has every byte of 0x80 or above in a well-formed
// sequence, and a plain text has none: neither holds an ID code.
#include "input_kind.h"

#include <algorithm>

#include <unicode/utf8.h>

#include "id_code.h"

namespace {

// The end of the bytes up to size without a UTF-8 sequence that the end
// cut: its lead byte and the trail bytes after it are left out, so that
// a chunk of an input that goes on is judged by whole sequences.
int32_t end_before_cut_sequence(const unsigned char *bytes, int32_t size)
{
    int32_t lead = size, trails = 0;
    while (lead > 0 && trails < U8_MAX_LENGTH - 1 && U8_IS_TRAIL(bytes[lead - 1])) {
        --lead;
        ++trails;
    }
    if (lead > 0 && U8_COUNT_TRAIL_BYTES(bytes[lead - 1]) > trails)
        return lead - 1;
    return size;
}

// Whether every byte of 0x80 or above belongs to a well-formed UTF-8
// sequence, as ICU's decoder reads them.
bool all_well_formed_utf8(const unsigned char *bytes, int32_t size)
{
    int32_t at = 0;
    while (at < size) {
        if (!is_id_code_byte(bytes[at])) {
            ++at;
            continue;
        }
        UChar32 c;
        U8_NEXT(bytes, at, size, c);
        if (c < 0)
            return false;
    }
    return true;
}

} // namespace

InputKind input_kind_of(const unsigned char *start, size_t size, bool whole)
{
    const size_t judged = std::min(size, INPUT_KIND_SAMPLE);
    whole = whole && judged == size;
    if (std::none_of(start, start + judged, [](unsigned char byte) { return is_id_code_byte(byte); }))
        return InputKind::no_id_code;
    const int32_t size_judged = static_cast<int32_t>(judged);
    const int32_t read_through = whole ? size_judged : end_before_cut_sequence(start, size_judged);
    return all_well_formed_utf8(start, read_through) ? InputKind::utf8_text : InputKind::beta_code;
}
