// Escapes for the exports' text (see text_escapes.h).
#include "text_escapes.h"

#include <emmintrin.h>

#include <cstring>

#include "catalogue.h"
#include "line_scan.h"

namespace exporter {

namespace {

constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

// What XML text holds for the byte c (itself, as one): an entity for the
// specials, the byte for tab, line feed and carriage return, U+FFFD for a
// byte that is no part of a UTF-8 character.
std::string_view xml_form_of(unsigned char c, std::string_view itself)
{
    switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return "&quot;";
    case '\t': case '\n': case '\r': return itself;
    default: return replacement_character;
    }
}

// One bit for each of the 16 bytes that is below 0x20, one of a, b and c
// (or, with high, 0x80 or above).
unsigned special_mask_of(__m128i bytes, __m128i a, __m128i b, __m128i c, bool high)
{
    // A byte below 0x20 is its own minimum with 0x1F.
    const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(bytes, _mm_set1_epi8(0x1F)), bytes);
    const __m128i hit = _mm_or_si128(_mm_or_si128(control, _mm_cmpeq_epi8(bytes, a)),
                                     _mm_or_si128(_mm_cmpeq_epi8(bytes, b), _mm_cmpeq_epi8(bytes, c)));
    return static_cast<unsigned>(_mm_movemask_epi8(hit) | (high ? _mm_movemask_epi8(bytes) : 0));
}

unsigned special_mask(const char *p, __m128i a, __m128i b, __m128i c, bool high)
{
    return special_mask_of(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)), a, b, c, high);
}

// The position of the first byte from at on that is below 0x20 or one of
// those given (or, with high, 0x80 or above), or s.size(): 16 bytes at a
// time while they last.
size_t next_special(std::string_view s, size_t at, char first, char second, char third = '\0', bool high = false)
{
    const __m128i a = _mm_set1_epi8(first), b = _mm_set1_epi8(second),
                  c = _mm_set1_epi8(third != '\0' ? third : first);
    for (; at + 16 <= s.size(); at += 16) {
        const unsigned mask = special_mask(s.data() + at, a, b, c, high);
        if (mask != 0)
            return at + static_cast<size_t>(__builtin_ctz(mask));
    }
    // The rest in one more vector, the 16 bytes that end s, of which those
    // before at (looked at already) are shifted out.
    if (s.size() >= 16 && at < s.size()) {
        const size_t last = s.size() - 16;
        const unsigned mask = special_mask(s.data() + last, a, b, c, high) >> (at - last);
        return mask != 0 ? at + static_cast<size_t>(__builtin_ctz(mask)) : s.size();
    }
    for (; at < s.size(); at++) {
        const auto byte = static_cast<unsigned char>(s[at]);
        if (byte < 0x20 || (high && byte >= 0x80) || s[at] == first || s[at] == second
            || (third != '\0' && s[at] == third))
            return at;
    }
    return at;
}

// The JSON escape of an ASCII byte that cannot stand in a string as it is
// (a quotation mark, a backslash or a control character), written at out:
// at most 6 bytes. Returns the end of what was written.
char *put_json_escape(char *out, unsigned char c)
{
    static const char hex[] = "0123456789abcdef";
    *out++ = '\\';
    if (c == '"' || c == '\\') {
        *out++ = static_cast<char>(c);
    } else if (c == '\n') {
        *out++ = 'n';
    } else if (c == '\t') {
        *out++ = 't';
    } else if (c == '\r') {
        *out++ = 'r';
    } else {
        std::memcpy(out, "u00", 3);
        out[3] = hex[c >> 4];
        out[4] = hex[c & 15];
        out += 5;
    }
    return out;
}

void append_json_escape(std::string &out, unsigned char c)
{
    char escape[6];
    out.append(escape, static_cast<size_t>(put_json_escape(escape, c) - escape));
}

// A string of fewer than 16 bytes none of which needs a JSON escape or a
// UTF-8 check (all are ASCII from the blank on, none is a quotation mark
// or a backslash), appended in quotation marks. False, with nothing
// appended, when a byte needs more.
bool append_plain_ascii(std::string &out, std::string_view s)
{
    char quoted[18];
    quoted[0] = '"';
    for (size_t i = 0; i < s.size(); i++) {
        if (!is_plain_json_byte(static_cast<unsigned char>(s[i])))
            return false;
        quoted[i + 1] = s[i];
    }
    quoted[s.size() + 1] = '"';
    out.append(quoted, s.size() + 2);
    return true;
}

// The bytes a line's text stops at: the control characters and three
// others (JSON's two, the first given twice; XML's & < >), one bit each
// of 16 bytes.
template <char first, char second, char third>
struct line_specials {
    unsigned operator()(__m128i bytes) const
    {
        return special_mask_of(bytes, _mm_set1_epi8(first), _mm_set1_epi8(second), _mm_set1_epi8(third), false);
    }
};

// The bytes a TSV field stops at: those tsv_escape_of escapes.
struct tsv_specials {
    unsigned operator()(__m128i bytes) const
    {
        const auto is = [bytes](char c) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)); };
        return static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(is('\\'), is('\t')), _mm_or_si128(is('\n'), is('\r')))));
    }
};

constexpr bool tsv_scan_stops_at(char c)
{
    return c == '\\' || c == '\t' || c == '\n' || c == '\r';
}

constexpr bool tsv_scan_follows_the_rule()
{
    for (unsigned c = 0; c < 256; c++)
        if (tsv_scan_stops_at(static_cast<char>(c)) == disc::tsv_escape_of(static_cast<char>(c)).empty())
            return false;
    return true;
}
static_assert(tsv_scan_follows_the_rule());

void store_vector(char *out, __m128i bytes) { _mm_storeu_si128(reinterpret_cast<__m128i *>(out), bytes); }

// The last bytes of a text, fewer than 16, from p to end, written at out
// as put_scanned writes them: taken from a window that holds the last 16
// of the text from begin (or all of a shorter one), so that nothing beyond
// the text is read.
template <typename Specials, typename Escape>
[[gnu::noinline]] char *put_scanned_rest(char *out, const char *begin, const char *p, const char *end,
                                         const Specials &specials_of, Escape escape)
{
    alignas(16) char window[32] = {};
    const char *window_start = end - begin >= 16 ? end - 16 : begin;
    if (window_start == end - 16)
        store_vector(window, _mm_loadu_si128(reinterpret_cast<const __m128i *>(window_start)));
    else
        std::memcpy(window, window_start, static_cast<size_t>(end - window_start));
    while (p < end) {
        const auto rest = static_cast<unsigned>(end - p);
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(window + (p - window_start)));
        store_vector(out, bytes);
        const unsigned mask = specials_of(bytes) & ((1u << rest) - 1);
        const size_t plain = mask == 0 ? rest : static_cast<size_t>(__builtin_ctz(mask));
        out += plain;
        p += plain;
        if (mask != 0 && (out = escape(out, static_cast<unsigned char>(*p++))) == nullptr)
            return nullptr;
    }
    return out;
}

// The bytes of a line's text (well-formed UTF-8, see put_json_text) or a
// TSV field from p to end written at out, the specials (the bits that
// specials gives for a vector) by escape(out, byte), which returns
// the end of what it wrote, or nullptr to refuse the byte (and the text).
// Every vector of 16 bytes is stored as it is before it is looked at: out
// moves on by the bytes before the first special, and the escape writes
// over the rest. The last bytes, fewer than 16, are the last 16 of the
// text stored so that they end where the text does, when none of them is
// special and the output so far is the text as it is (what the store
// writes again before out is then what is there); else put_scanned_rest
// takes them.
template <typename Specials, typename Escape>
char *put_scanned(char *out, const char *p, const char *end, const Specials &specials_of, Escape escape)
{
    const char *begin = p;
    char *const out_begin = out;
    // Two vectors at a time while no special is in them, then one.
    while (end - p >= 32) {
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16));
        store_vector(out, first);
        store_vector(out + 16, second);
        const unsigned mask = specials_of(first) | specials_of(second) << 16;
        const size_t plain = mask == 0 ? 32 : static_cast<size_t>(__builtin_ctz(mask));
        out += plain;
        p += plain;
        if (mask != 0 && (out = escape(out, static_cast<unsigned char>(*p++))) == nullptr)
            return nullptr;
    }
    while (end - p >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        store_vector(out, bytes);
        const unsigned mask = specials_of(bytes);
        const size_t plain = mask == 0 ? 16 : static_cast<size_t>(__builtin_ctz(mask));
        out += plain;
        p += plain;
        if (mask != 0 && (out = escape(out, static_cast<unsigned char>(*p++))) == nullptr)
            return nullptr;
    }
    if (p == end)
        return out;
    const auto rest = static_cast<size_t>(end - p);
    if (end - begin >= 16 && out - out_begin == p - begin) {
        const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i *>(end - 16));
        if ((specials_of(last) >> (16 - rest)) == 0) {
            store_vector(out + rest - 16, last);
            return out + rest;
        }
    }
    return put_scanned_rest(out, begin, p, end, specials_of, escape);
}

// What the scan of a line's text stops at for JSON: exactly the ASCII
// bytes that is_plain_json_byte does not pass (the bytes from 0x80 on are
// parts of well-formed characters there, and pass as they are).
constexpr bool json_scan_stops_at(unsigned char c)
{
    return c < 0x20 || c == '"' || c == '\\';
}

constexpr bool json_scan_follows_the_rule()
{
    for (unsigned c = 0; c < 0x80; c++)
        if (json_scan_stops_at(static_cast<unsigned char>(c)) == is_plain_json_byte(static_cast<unsigned char>(c)))
            return false;
    return true;
}
static_assert(json_scan_follows_the_rule());

} // namespace

char *put_json_text(char *out, std::string_view s)
{
    *out++ = '"';
    const line_specials<'"', '\\', '"'> specials;
    out = put_scanned(out, s.data(), s.data() + s.size(), specials,
                      [](char *at, unsigned char c) { return put_json_escape(at, c); });
    *out++ = '"';
    return out;
}

// The scan's stops are those of the rule.
constexpr bool xml_scan_follows_the_rule()
{
    for (unsigned c = 0; c < 0x80; c++) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 || byte == '&' || byte == '<' || byte == '>') != xml_line_scan_stops_at(byte))
            return false;
    }
    return true;
}
static_assert(xml_scan_follows_the_rule());

namespace {

// A line's text from its first special on (the vector scan copied the
// bytes before it), 16 bytes at a time. Out of line: most texts have no
// special, and their escape keeps no room for this.
[[gnu::noinline]] char *put_xml_line_rest(char *out, const char *p, const char *end)
{
    const line_specials<'&', '<', '>'> specials;
    return put_scanned(out, p, end, specials, [](char *at, unsigned char c) -> char * {
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            return nullptr;
        const char itself = static_cast<char>(c);
        return put_bytes(at, xml_form_of(c, std::string_view(&itself, 1)));
    });
}

} // namespace

char *put_xml_line_text(char *out, std::string_view s)
{
    // The widest vectors the processor has first, to the first special
    // (mostly the end of the text).
    const size_t plain = xml_line_scan_in_use()(s.data(), s.size(), out);
    if (plain == s.size())
        return out + plain;
    return put_xml_line_rest(out + plain, s.data() + plain, s.data() + s.size());
}

char *put_tsv_field(char *out, std::string_view s)
{
    return put_scanned(out, s.data(), s.data() + s.size(), tsv_specials(),
                       [](char *at, unsigned char c) { return put_bytes(at, disc::tsv_escape_of(static_cast<char>(c))); });
}

void append_json_string(std::string &out, std::string_view s)
{
    // The short strings of every record (a level's value, a passage) are
    // mostly plain ASCII: one look at each byte, and one append.
    if (s.size() < 16 && append_plain_ascii(out, s))
        return;
    out += '"';
    size_t plain = 0; // start of the bytes not yet appended that need nothing
    for (size_t i = next_special(s, 0, '"', '\\', '\0', true); i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (is_plain_json_byte(c)) {
            i = next_special(s, i, '"', '\\', '\0', true);
            continue;
        }
        size_t length = c < 0x80 ? 1 : utf8_character_length(s, i);
        if (length > 1) {
            i += length;
            continue;
        }
        out.append(s.substr(plain, i - plain));
        if (c < 0x80)
            append_json_escape(out, c);
        else
            out += replacement_character;
        i++;
        plain = i;
    }
    out.append(s.substr(plain));
    out += '"';
}

char *put_xml_text(char *out, std::string_view s)
{
    size_t plain = 0;
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (is_plain_xml_byte(c)) {
            i++;
            continue;
        }
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            return nullptr;
        const size_t length = utf8_character_length(s, i);
        if (c >= 0x80 && length > 0) {
            i += length;
            continue;
        }
        out = put_bytes(out, s.substr(plain, i - plain));
        out = put_bytes(out, xml_form_of(c, s.substr(i, 1)));
        i++;
        plain = i;
    }
    return put_bytes(out, s.substr(plain));
}

} // namespace exporter
