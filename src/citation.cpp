// Line-start citation prefixes: the work header printed after a work
// citation, and the prefix that the citation options put at the start of
// every output line (a tab, a custom format, the levels that changed, or a
// chosen set of the levels v to z), all built from the citation table.
//
// Every text is built in a fixed buffer through the append helpers below,
// which never write beyond the room they are given: a text that would not
// fit stops at the end of its buffer, still zero-terminated. The buffers are
// sized so that this never happens for any table and any -e or -Z text the
// command line accepts.
#include <cstdio>
#include <cstring>

#include "citation.h"

#include "level_piece.h"
#include "output.h"
#include "state.h"

namespace {

// The z piece: its number and text, or the -e text in its place.
constexpr int32_t Z_PIECE_MAX = PARAMETER_MAX > LEVEL_PIECE_MAX ? PARAMETER_MAX : LEVEL_PIECE_MAX;
// The -v..-z prefix: four pieces with their dots, the z piece, a tab and
// the zero byte.
constexpr int32_t LEVELS_PREFIX_SIZE = 4 * (LEVEL_PIECE_MAX + 1) + Z_PIECE_MAX + 1 + 1;
// The -X/-Y bracket "\n[%d.%d] " and its zero byte.
constexpr int32_t BRACKET_PREFIX_SIZE = 1 + 1 + 2 * NUMBER_DIGITS_MAX + 1 + 1 + 1 + 1;

// One "[text]  " piece of the work header and its zero byte.
constexpr int32_t HEADER_PIECE_SIZE = 1 + CITATION_TEXT_MAX + 1 + 2 + 1;

// Each level named in a custom format expands to at most one -e text or
// one number with its text; outbuf holds a whole format of such items.
static_assert(CITE_PIECE_MAX >= LEVEL_PIECE_MAX);
static_assert(CITE_PIECE_MAX >= PARAMETER_MAX);
static_assert(OUTBUF_SIZE >= (PARAMETER_MAX / 2) * CITE_PIECE_MAX + 1);
// Every prefix is built in outbuf, and append_citation_prefix writes any
// of them into OUTBUF_SIZE bytes.
static_assert(LEVELS_PREFIX_SIZE <= OUTBUF_SIZE && BRACKET_PREFIX_SIZE <= OUTBUF_SIZE);

// A text under construction in a fixed buffer of size bytes (size >= 1);
// length is its current length, at most size - 1. finish_text puts the
// zero byte after it.
struct TextBuffer {
    char *data;
    int32_t size;
    int32_t length;
};

// Starts an empty text in data[0..size).
TextBuffer start_text(char *data, int32_t size)
{
    data[0] = '\0';
    return TextBuffer{data, size, 0};
}

// Ends the text with its zero byte and returns it.
const char *finish_text(TextBuffer &text)
{
    text.data[text.length] = '\0';
    return text.data;
}

// Appends one byte, if there is room for it and the zero byte.
void append_char(TextBuffer &text, char ch)
{
    if (text.length < text.size - 1)
        text.data[text.length++] = ch;
}

// Appends the characters of chars up to its zero byte, at most max of
// them ("%.*s"), cut at the end of the buffer.
void append_text(TextBuffer &text, const char *chars, int32_t max)
{
    for (int32_t i = 0; i < max && chars[i] != '\0'; i++)
        append_char(text, chars[i]);
}

// Appends a zero-terminated text whole ("%s"), cut at the end of the buffer.
void append_text(TextBuffer &text, const char *chars)
{
    for (const char *c = chars; *c != '\0'; c++)
        append_char(text, *c);
}

// n in decimal ("%d") at out (room for NUMBER_DIGITS_MAX bytes); returns
// the end. Written out here rather than with snprintf, which costs more
// than the rest of a line start; line numbers are mostly below 1000, and
// those take no loop.
char *put_number(char *out, int32_t n)
{
    if (n >= 0 && n < 1000) {
        const auto digit = [](int32_t d) { return static_cast<char>('0' + d); };
        if (n >= 100) {
            *out++ = digit(n / 100);
            n %= 100;
            *out++ = digit(n / 10);
        } else if (n >= 10) {
            *out++ = digit(n / 10);
        }
        *out++ = digit(n % 10);
        return out;
    }
    char digits[NUMBER_DIGITS_MAX];
    char *first = digits + NUMBER_DIGITS_MAX;
    uint32_t magnitude = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
    do {
        *--first = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (n < 0)
        *--first = '-';
    while (first < digits + NUMBER_DIGITS_MAX)
        *out++ = *first++;
    return out;
}

// Appends n in decimal ("%d"), cut at the end of the buffer.
void append_number(TextBuffer &text, int32_t n)
{
    char digits[NUMBER_DIGITS_MAX];
    const char *end = put_number(digits, n);
    for (const char *d = digits; d < end; d++)
        append_char(text, *d);
}

// The row of a level letter: a-z rows 0-25, A-Z rows 26-51; -1 for any
// other byte. ASCII letters only, whatever the locale.
int32_t level_row(char letter)
{
    if (letter >= 'a' && letter <= 'z')
        return letter - 'a';
    if (letter >= 'A' && letter <= 'Z')
        return LEVEL_CAPITAL_A + (letter - 'A');
    return -1;
}

// A level with number 0 and an empty text prints as nothing.
bool level_is_empty(int32_t row)
{
    return icitation[row] == 0 && citation[row][0] == '\0';
}

// At most max characters of chars, up to its zero byte ("%.*s"), at out
// (room for max bytes); returns the end.
char *put_text(char *out, const char *chars, int32_t max)
{
    for (int32_t i = 0; i < max && chars[i] != '\0'; i++)
        *out++ = chars[i];
    return out;
}

// The piece of a level of the table.
char *put_level(char *out, int32_t row) { return put_level_piece(out, icitation[row], citation[row]); }

// A numbered level (v-z, A-Z) in a custom format or as the z piece: its
// piece, or the -e text in place of an empty one, at out (room for
// CITE_PIECE_MAX bytes); returns the end.
char *put_level_or_blank(char *out, int32_t row)
{
    if (opt_ecit_blank && level_is_empty(row))
        return put_text(out, ecite, PARAMETER_MAX);
    return put_level(out, row);
}

// The same piece, cut at the end of the buffer.
void append_level_or_blank(TextBuffer &text, int32_t row)
{
    char piece[CITE_PIECE_MAX];
    const char *end = put_level_or_blank(piece, row);
    for (const char *c = piece; c < end; c++)
        append_char(text, *c);
}

// A level a-u in a custom format: its text alone, never its number; the -e
// text when the text is empty.
void append_level_text(TextBuffer &text, int32_t row)
{
    if (citation[row][0] != '\0')
        append_text(text, citation[row], CITATION_TEXT_MAX);
    else if (opt_ecit_blank)
        append_text(text, ecite);
}

// The character after a backslash in a custom format.
char backslash_character(char ch)
{
    switch (ch) {
    case 't': return '\t';
    case 'n': return '\n';
    case 'r': return '\r';
    default: return ch;
    }
}

// One "%" item of a custom format, item being the character after the "%"
// (the zero byte for a "%" that ends the format).
void append_percent_item(TextBuffer &text, char item)
{
    if (item == '%') {
        append_char(text, '%');
        return;
    }
    int32_t row = level_row(item);
    if (row < 0) {
        write_earlier_output();
        // A "%" at the end of the format has no character after it: the
        // message then ends with the "%" (no zero byte in it).
        if (item == '\0')
            std::fputs("unknown escape sequence: %\n", error_stream);
        else
            std::fprintf(error_stream, "unknown escape sequence: %%%c\n", item);
        return;
    }
    if (row >= LEVEL_V)
        append_level_or_blank(text, row);
    else
        append_level_text(text, row);
}

// The line of -X and -Y: "\n[%d] " with one number, "\n[%d.%d] " with two.
void append_bracket(TextBuffer &text, int32_t outer, int32_t inner)
{
    append_text(text, "\n[");
    append_number(text, outer);
    append_char(text, '.');
    append_number(text, inner);
    append_text(text, "] ");
}

void append_bracket(TextBuffer &text, int32_t number)
{
    append_text(text, "\n[");
    append_number(text, number);
    append_text(text, "] ");
}

// -X and -Y: "\n[%d.%d] " with the outer and the inner level when both
// changed since they were last printed, "\n[%d] " with the inner one when
// only it changed, nothing while the inner one stays as last printed. -X
// prints w and x, -Y x and y; printed holds what was last printed of each.
// It runs at every line, and is inlined into citation_prefix.
[[gnu::always_inline]] inline void build_changed_bracket_prefix(TextBuffer &text, int32_t outer_level,
                                                                int32_t &outer_printed, int32_t inner_level,
                                                                int32_t &inner_printed)
{
    const int32_t outer = icitation[outer_level];
    const int32_t inner = icitation[inner_level];
    if (inner == inner_printed)
        return;
    inner_printed = inner;
    if (outer != outer_printed) {
        outer_printed = outer;
        append_bracket(text, outer, inner);
    } else {
        append_bracket(text, inner);
    }
}

// The writer of the -v..-z form, straight into a buffer that has room for
// the longest such prefix (LEVELS_PREFIX_SIZE bytes): it runs at every
// line, so without the bounds checks of the general builders.

// -v..-z: the chosen levels in the order v, w, x, y, each with a dot, then
// z without one (or the -e text for an empty z), then a tab. A chosen v..y
// level that is empty gives a bare dot.
char *put_levels_prefix(char *out)
{
    if (opt_vcit) {
        out = put_level(out, LEVEL_V);
        *out++ = '.';
    }
    if (opt_wcit) {
        out = put_level(out, LEVEL_W);
        *out++ = '.';
    }
    if (opt_xcit) {
        out = put_level(out, LEVEL_X);
        *out++ = '.';
    }
    if (opt_ycit) {
        out = put_level(out, LEVEL_Y);
        *out++ = '.';
    }
    if (opt_zcit)
        out = put_level_or_blank(out, LEVEL_Z);
    *out++ = '\t';
    return out;
}

// The prefix forms in their order of precedence.
bool custom_prefix() { return opt_cprefix && !opt_blank; }
bool levels_prefix()
{
    return !opt_blank && !opt_ebook_cit_x && !opt_ebook_cit_y
        && (opt_vcit || opt_wcit || opt_xcit || opt_ycit || opt_zcit);
}

// One piece of the work header: the text of a level in brackets (at most
// CITATION_TEXT_MAX bytes of it) and the two bytes of after, at at;
// returns the end.
char *put_header_piece(char *at, const char *text, const char (&after)[3])
{
    *at++ = '[';
    const size_t length = strnlen(text, CITATION_TEXT_MAX);
    std::memcpy(at, text, length);
    at += length;
    *at++ = ']';
    std::memcpy(at, after, 2);
    return at + 2;
}

} // namespace

char *put_level_piece(char *out, int32_t number, const char *text)
{
    if (number != 0)
        out = put_number(out, number);
    return put_text(out, text, CITATION_TEXT_MAX);
}

void output_work_header()
{
    char header[2 + 4 * (HEADER_PIECE_SIZE - 1) + 1];
    char *at = header;
    *at++ = '\n';
    *at++ = '\f';
    at = put_header_piece(at, citation[LEVEL_A], "  ");
    at = put_header_piece(at, citation[LEVEL_B], "  ");
    at = put_header_piece(at, citation[LEVEL_C], "  ");
    // The last piece ends in the line feed and the zero byte.
    put_header_piece(at, citation[LEVEL_D], "\n\0");
    output_string(header);
}

const char *citation_prefix()
{
    if (custom_prefix())
        return resolve_cite_format(cformat);
    if (levels_prefix()) {
        *put_levels_prefix(outbuf) = '\0';
        return outbuf;
    }
    TextBuffer text = start_text(outbuf, OUTBUF_SIZE);
    if (opt_blank)
        append_char(text, '\t');
    else if (opt_ebook_cit_x)
        build_changed_bracket_prefix(text, LEVEL_W, prev_cit_w, LEVEL_X, prev_cit_x);
    else if (opt_ebook_cit_y)
        build_changed_bracket_prefix(text, LEVEL_X, prev_cit_x, LEVEL_Y, prev_cit_y);
    return finish_text(text);
}

bool prefix_ends_in_level_z()
{
    return !custom_prefix() && levels_prefix() && opt_zcit && !opt_ecit_blank;
}

void append_citation_prefix()
{
    if (!custom_prefix() && levels_prefix()) {
        optr = static_cast<int32_t>(put_levels_prefix(output_buffer + optr) - output_buffer);
        return;
    }
    // Building the prefix may print a message, which writes earlier output
    // out first (output.h): optr is read after it.
    const char *prefix = citation_prefix();
    const size_t length = std::strlen(prefix);
    std::memcpy(output_buffer + optr, prefix, length);
    optr += static_cast<int32_t>(length);
}

const char *resolve_cite_format(const char *format)
{
    TextBuffer text = start_text(outbuf, OUTBUF_SIZE);
    for (const char *p = format; *p != '\0'; ++p) {
        if (*p == '%') {
            append_percent_item(text, p[1]);
            if (p[1] == '\0')
                break;
            ++p;
        } else if (*p == '\\') {
            if (p[1] == '\0')
                break;
            append_char(text, backslash_character(p[1]));
            ++p;
        } else {
            append_char(text, *p);
        }
    }
    return finish_text(text);
}
