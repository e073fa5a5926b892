// Escapes for the exports' text: a JSON string and XML character data,
// appended to a buffer. The texts are UTF-8; a byte that is not part of a
// well-formed UTF-8 character becomes U+FFFD, so that what is written is
// always well-formed.
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace exporter {

// A byte that a JSON string holds as it is, with no escape and no UTF-8
// check: ASCII from the blank on, not a quotation mark or a backslash.
constexpr bool is_plain_json_byte(unsigned char c)
{
    return c >= 0x20 && c < 0x80 && c != '"' && c != '\\';
}

// One entry per byte value: what a rule says of it, looked up in place of
// asking the rule byte by byte.
struct byte_table {
    bool of[256];
};
template <bool (*rule)(unsigned char)>
constexpr byte_table table_of()
{
    byte_table t{};
    for (unsigned c = 0; c < 256; c++)
        t.of[c] = rule(static_cast<unsigned char>(c));
    return t;
}
inline constexpr byte_table plain_json_bytes = table_of<is_plain_json_byte>();

// True when every byte of s is one that table passes.
inline bool all_bytes_in(const byte_table &table, std::string_view s)
{
    for (const char c : s)
        if (!table.of[static_cast<unsigned char>(c)])
            return false;
    return true;
}

// True when s is all such bytes: its JSON string is s in quotation marks.
inline bool is_plain_json(std::string_view s)
{
    return all_bytes_in(plain_json_bytes, s);
}

// Copies s to out (which has room for it) and returns the end: the short
// pieces of a record by two overlapping moves of a fixed size (of 8 or 4
// bytes, or three single bytes), which costs less than a call.
inline char *put_bytes(char *out, std::string_view s)
{
    const size_t n = s.size();
    const char *p = s.data();
    if (n >= 16) {
        std::memcpy(out, p, n);
    } else if (n >= 8) {
        std::memcpy(out, p, 8);
        std::memcpy(out + n - 8, p + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(out, p, 4);
        std::memcpy(out + n - 4, p + n - 4, 4);
    } else if (n > 0) {
        out[0] = p[0];
        out[n / 2] = p[n / 2];
        out[n - 1] = p[n - 1];
    }
    return out + n;
}

// True when the n bytes at a and b are the same: 16 at a time, the last
// 16 overlapping those before; fewer by two overlapping words.
inline bool same_bytes(const char *a, const char *b, size_t n)
{
    const auto same_words = [](const char *x, const char *y, size_t count, auto word) {
        decltype(word) x1, y1, x2, y2;
        std::memcpy(&x1, x, sizeof word);
        std::memcpy(&y1, y, sizeof word);
        std::memcpy(&x2, x + count - sizeof word, sizeof word);
        std::memcpy(&y2, y + count - sizeof word, sizeof word);
        return ((x1 ^ y1) | (x2 ^ y2)) == 0;
    };
    if (n < 16) {
        if (n >= 8)
            return same_words(a, b, n, uint64_t{});
        if (n >= 4)
            return same_words(a, b, n, uint32_t{});
        return n == 0 || (a[0] == b[0] && a[n / 2] == b[n / 2] && a[n - 1] == b[n - 1]);
    }
    const auto differ = [](const char *x, const char *y) {
        const __m128i vx = _mm_loadu_si128(reinterpret_cast<const __m128i *>(x));
        const __m128i vy = _mm_loadu_si128(reinterpret_cast<const __m128i *>(y));
        return _mm_movemask_epi8(_mm_cmpeq_epi8(vx, vy)) != 0xFFFF;
    };
    for (size_t i = 0; i + 16 < n; i += 16)
        if (differ(a + i, b + i))
            return false;
    return !differ(a + n - 16, b + n - 16);
}

inline bool same_text(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && same_bytes(a.data(), b.data(), a.size());
}

// s as a JSON string, quotes included: '"', '\\' and the control
// characters below U+0020 escaped (\n, \t, ... or \u00XX).
void append_json_string(std::string &out, std::string_view s);

// The same for a line's text from the converter, which is well-formed
// UTF-8 by the converter's own rule (every character comes from its UTF-8
// encoder; the fuzz target and the agreement harness check the output for
// it): only '"', '\\' and the control characters need a look, and the
// bytes between them are copied 16 at a time, a whole vector stored
// before it is looked at. It is written at out, which has room for
// json_text_room(s.size()) bytes; returns the end of what was written.
char *put_json_text(char *out, std::string_view s);

// Bytes beyond the end of what put_json_text and put_xml_line_text write
// that they may store to (and leave as they please).
constexpr size_t text_vector_slack = 16;

constexpr size_t json_text_room(size_t bytes)
{
    return 6 * bytes + 2 + text_vector_slack; // every byte "\u00XX" at worst, and the quotes
}

// A byte that XML character data (and an attribute value in double
// quotes) holds as it is, with no escape and no UTF-8 check: ASCII from
// the blank on, not one of & < > ".
constexpr bool is_plain_xml_byte(unsigned char c)
{
    return c >= 0x20 && c < 0x80 && c != '&' && c != '<' && c != '>' && c != '"';
}

inline constexpr byte_table plain_xml_bytes = table_of<is_plain_xml_byte>();

// What the scan of a line's text (element content) stops at: the ASCII
// bytes that is_plain_xml_byte does not pass, but the quotation mark,
// which element content holds as it is (the bytes from 0x80 on are parts
// of well-formed characters there, and pass as they are).
constexpr bool xml_line_scan_stops_at(unsigned char c)
{
    return c < 0x80 && !is_plain_xml_byte(c) && c != '"';
}

// True when s is all such bytes: its XML text is s itself.
inline bool is_plain_xml(std::string_view s)
{
    return all_bytes_in(plain_xml_bytes, s);
}

// s copied to out (which has room for it) when it is all such bytes, with
// one look at each byte as it goes: the end of the copy, or nullptr when
// a byte is not (what was copied then stays for the caller to write over).
// For the short values of a record, where the look and the copy cost less
// as one pass than as two.
inline char *put_plain_xml(char *out, std::string_view s)
{
    bool plain = true;
    for (size_t i = 0; i < s.size(); i++) {
        out[i] = s[i];
        plain &= plain_xml_bytes.of[static_cast<unsigned char>(s[i])];
    }
    return plain ? out + s.size() : nullptr;
}

// s as XML character data (also fit for an attribute value in double
// quotes): & < > " escaped. It is written at out, which has room for
// xml_text_room(s.size()) bytes; returns the end of what was written, or
// nullptr when s holds a control character that XML 1.0 does not allow
// (below U+0020 other than tab, line feed and carriage return).
char *put_xml_text(char *out, std::string_view s);
constexpr size_t xml_text_room(size_t bytes)
{
    return 6 * bytes + text_vector_slack; // every byte "&quot;" at worst
}

// The same for a line's text from the converter (well-formed UTF-8, see
// put_json_text), which is element content: & < > escaped. The bytes up
// to the first special are copied by the widest vectors the processor
// has (line_scan.h), those between the specials after it 16 at a time as
// put_json_text copies them.
char *put_xml_line_text(char *out, std::string_view s);

// s as a TSV field (disc::tsv_escape_of, the catalogue's escape), the
// bytes between the escapes copied 16 at a time as put_json_text copies
// them. It is written at out, which has room for tsv_field_room(s.size())
// bytes; returns the end of what was written.
char *put_tsv_field(char *out, std::string_view s);
constexpr size_t tsv_field_room(size_t bytes)
{
    return 2 * bytes + text_vector_slack; // every byte escaped at worst
}

// The length of the well-formed UTF-8 character at s[at], or 0 when the
// bytes there are none (no overlong form, no surrogate, nothing above
// U+10FFFF). Inline: the escapes call it for every non-ASCII character.
inline size_t utf8_character_length(std::string_view s, size_t at)
{
    const auto byte = [s](size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return 1;
    const size_t left = s.size() - at;
    if (lead >= 0xC2 && lead <= 0xDF)
        return left >= 2 && (byte(at + 1) & 0xC0) == 0x80 ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (left < 3 || (byte(at + 1) & 0xC0) != 0x80 || (byte(at + 2) & 0xC0) != 0x80)
            return 0;
        const unsigned second = byte(at + 1);
        // E0 needs A0..BF (no overlong form), ED 80..9F (no surrogate).
        return (lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ? 0 : 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (left < 4 || (byte(at + 1) & 0xC0) != 0x80 || (byte(at + 2) & 0xC0) != 0x80 || (byte(at + 3) & 0xC0) != 0x80)
            return 0;
        const unsigned second = byte(at + 1);
        // F0 needs 90..BF (no overlong form), F4 80..8F (at most U+10FFFF).
        return (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F) ? 0 : 4;
    }
    return 0;
}

} // namespace exporter
