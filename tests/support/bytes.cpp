/*
 * One decoder carries the rest: the validity check strides over a string by the lengths it returns
 * and stops at the first 0, while the printable form escapes one byte for a 0 and goes on. The
 * decoder reads its first byte unchecked, so a position must lie inside the string, as both loops
 * ensure.
 */
#include "bytes.h"

#include <cstdint>
#include <cstdio>

namespace test_support {

size_t utf8_sequence_length(const std::string &bytes, size_t at)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return 1;
    size_t length;
    uint32_t code_point;
    // C0 and C1 could only begin overlong pairs; refusing them here spares the overlong test below
    // a case for length 2.
    if (lead >= 0xC2 && lead <= 0xDF) { length = 2; code_point = lead & 0x1Fu; }
    else if (lead >= 0xE0 && lead <= 0xEF) { length = 3; code_point = lead & 0x0Fu; }
    else if (lead >= 0xF0 && lead <= 0xF4) { length = 4; code_point = lead & 0x07u; }
    else return 0;
    if (at + length > bytes.size())
        return 0;
    for (size_t k = 1; k < length; k++) {
        if ((byte(at + k) & 0xC0) != 0x80)
            return 0;
        code_point = (code_point << 6) | (byte(at + k) & 0x3Fu);
    }
    // E0 80 AF decodes to 0x2F, below 0x800, and so gives 0.
    const bool overlong = (length == 3 && code_point < 0x800) || (length == 4 && code_point < 0x10000);
    const bool surrogate = code_point >= 0xD800 && code_point <= 0xDFFF;
    return overlong || surrogate || code_point > 0x10FFFF ? 0 : length;
}

bool valid_utf8(const std::string &bytes)
{
    for (size_t at = 0; at < bytes.size();) {
        const size_t length = utf8_sequence_length(bytes, at);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

std::string show(const std::string &bytes)
{
    std::string out;
    for (size_t at = 0; at < bytes.size();) {
        const auto ch = static_cast<unsigned char>(bytes[at]);
        const size_t length = utf8_sequence_length(bytes, at);
        if (ch == '\n') out += "\\n";
        else if (ch == '\t') out += "\\t";
        else if (ch == '\\') out += "\\\\";
        else if (length > 1 || (length == 1 && ch >= 0x20 && ch != 0x7F)) out.append(bytes, at, length);
        else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", ch);
            out += hex;
        }
        // A malformed sequence costs one byte, so what follows is judged afresh: E2 82 61 prints
        // as \xE2\x82a.
        at += length > 1 ? length : 1;
    }
    return out;
}

} // namespace test_support
