// Escape codes: the 13 code characters of Beta Code and the number after
// each, turned into symbols, quotation marks, brackets, combining overlays,
// blanks, page breaks and switches between Greek and Roman text.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "escape_codes.h"
#include "normalise.h"
#include "output.h"
#include "state.h"
#include "quotation.h"
#include "symbol_tables.h"
#include "translator/rules.h"

namespace {

constexpr int32_t BLANK = 0x0020;
constexpr int32_t FORM_FEED = 0x000C;

// True when n indexes an entry of table.
// A symbol of the tables, noted for the normaliser when NFC may change it
// or what comes before it (a combining mark, a singleton like U+0374).
void output_symbol(int32_t code_point)
{
    note_if_unnormalised(optr, code_point);
    output_utf(code_point);
}

template <std::size_t N>
bool within(const std::array<int32_t, N> &table, int32_t n)
{
    return n >= 0 && n < static_cast<int32_t>(table.size());
}

// Outputs entry n of the count entries; a number outside them outputs
// nothing. (One function for all tables: as a template inlined for each,
// GCC 12 merges the copies and then warns about array bounds.)
void output_entry_of(const int32_t *entries, int32_t count, int32_t n)
{
    if (n >= 0 && n < count)
        output_symbol(entries[n]);
}

// Outputs entry n of table; a number outside the table outputs nothing.
template <std::size_t N>
void output_entry(const std::array<int32_t, N> &table, int32_t n)
{
    output_entry_of(table.data(), static_cast<int32_t>(N), n);
}

// The debug line of -S and -T: the code character, its number, the work
// citation and the numbers of levels x, y and z, on standard output.
void print_debug_line(int32_t ch, int32_t n)
{
    std::fprintf(message_stream, "%c%d -- %s %d.%d.%d\n", static_cast<char>(ch), n, citation[LEVEL_B],
                icitation[LEVEL_X], icitation[LEVEL_Y], icitation[LEVEL_Z]);
}

// "$" and "&": the new text state; diacritics read so far are dropped.
void set_text_state(int32_t state)
{
    betastate = state;
    accents = 0;
}

// "@": 0 is two blanks, 1 a page break (a form feed with -p only).
void spacing(int32_t n)
{
    if (n == 0) {
        output_utf(BLANK);
        output_utf(BLANK);
    } else if (n == 1 && opt_page) {
        output_utf(FORM_FEED);
    }
}

// "^": the blanks of blanks_of_code.
void output_blanks(int32_t n)
{
    const int32_t blanks = blanks_of_code(n);
    for (int32_t i = 0; i < blanks; ++i)
        output_utf(BLANK);
}

bool is_overlay_number(int32_t n)
{
    return std::find(overlay_numbers.begin(), overlay_numbers.end(), n) != overlay_numbers.end();
}

// "<": an overlay number makes its combining mark the overlay that
// output_utf appends to every following character (replacing an open one);
// any other number in the table is output as a character.
void open_quasi_bracket(int32_t n)
{
    if (!within(quasi_bracket_open_symbol, n))
        return;
    const auto entry = static_cast<std::size_t>(n); // 0 <= n < 101, checked above
    if (is_overlay_number(n))
        quasi_bracket_code = quasi_bracket_open_symbol[entry];
    else
        output_symbol(quasi_bracket_open_symbol[entry]);
}

// ">": ends an open overlay whatever its number (any n up to 100, negative
// ones included), outputting nothing; without an overlay it outputs its
// entry.
void close_quasi_bracket(int32_t n)
{
    if (n >= static_cast<int32_t>(quasi_bracket_close_symbol.size()))
        return;
    if (quasi_bracket_code != 0)
        quasi_bracket_code = 0;
    else
        output_entry(quasi_bracket_close_symbol, n);
}

// The debug line for the codes of -S.
void trace_special(int32_t ch, int32_t n)
{
    if (opt_debug_special)
        print_debug_line(ch, n);
}

// The debug line for the bracket codes of -T.
void trace_bracket(int32_t ch, int32_t n)
{
    if (opt_debug_bracket)
        print_debug_line(ch, n);
}

} // namespace

int32_t blanks_asked_at(const std::string &text, size_t caret)
{
    // Positions past the largest 32-bit one are not read (no text that
    // large is converted in one piece).
    const size_t last = std::min<size_t>(text.size(), INT32_MAX);
    if (caret >= last)
        return blanks_of_code(0);
    const auto *bytes = reinterpret_cast<const unsigned char *>(text.c_str());
    return blanks_of_code(read_number_in(bytes, static_cast<int32_t>(caret) + 1, static_cast<int32_t>(last)).value);
}

void handle_escape_codes(int32_t ch, int32_t n)
{
    switch (ch) {
    case '$':
        set_text_state(GREEK);
        break;
    case '&':
        set_text_state(ROMAN);
        break;
    case '%':
        trace_special(ch, n);
        output_entry(punctuation, n);
        break;
    case '#':
        trace_special(ch, n);
        output_entry(text_symbols, n);
        break;
    case '"':
        trace_special(ch, n);
        if (is_quotation_number(n))
            output_symbol(toggle_quotation(n));
        break;
    case '@':
        trace_special(ch, n);
        spacing(n);
        break;
    case '^':
        output_blanks(n);
        break;
    case '[':
        trace_bracket(ch, n);
        output_entry(bracket_open_symbol, n);
        break;
    case ']':
        trace_bracket(ch, n);
        output_entry(bracket_close_symbol, n);
        break;
    case '<':
        trace_bracket(ch, n);
        open_quasi_bracket(n);
        break;
    case '>':
        trace_bracket(ch, n);
        close_quasi_bracket(n);
        break;
    case '{':
        trace_bracket(ch, n);
        // The title code marks the line as a heading (line records).
        if (n == 1)
            record_title_code = 1;
        output_entry(non_text_open_symbol, n);
        break;
    case '}':
        trace_bracket(ch, n);
        output_entry(non_text_close_symbol, n);
        break;
    default:
        break;
    }
}
