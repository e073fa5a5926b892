// The builders of the byte-pair tables of the Greek loop, from the forms
// of tables.h and the decisions of rules.h. Each pair table is built in a
// translation unit of its own (greek_pairs.cpp, tonos_pairs.cpp), which
// halves the longest compilation. Included only there.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "line_start.h"
#include "state.h"
#include "utf8.h"
#include "translator/rules.h"
#include "translator/tables.h"

// ---------------------------------------------------------------------------
// Greek byte pairs
// ---------------------------------------------------------------------------

namespace pair_building {

struct pair_bytes {
    uint32_t bytes = 0;
    int32_t length = 0;
    // A utf8_form or a decomposed_form, which must fit.
    template <typename Form>
    constexpr void append(const Form &form)
    {
        if (length + form.length > PAIR_STORE)
            throw "a pair writes more than PAIR_STORE bytes";
        for (int32_t i = 0; i < form.length; i++)
            bytes |= static_cast<uint32_t>(static_cast<unsigned char>(form.bytes[static_cast<size_t>(i)]))
                     << (8 * (length + i));
        length += form.length;
    }
    // The bytes with their length in the last byte when that is free, where
    // a slow step finds it (an ordinary step ignores what it stores past
    // its length).
    constexpr uint32_t with_length() const
    {
        return length < PAIR_STORE ? bytes | static_cast<uint32_t>(length) << HELD_LENGTH_SHIFT : bytes;
    }
};

struct pair_step {
    uint32_t bytes;
    int8_t step;
};

constexpr pair_step ordinary_step(const pair_bytes &b) { return {b.with_length(), static_cast<int8_t>(b.length)}; }
constexpr pair_step slow_step(const pair_bytes &b, int8_t step) { return {b.with_length(), step}; }

// What the byte before leaves to write ahead of the byte: a held-back
// vowel or sigma settled by the byte, or the line feed of a line start; or
// the whole step, when the pair settles no more than that.
struct held_before {
    pair_bytes held;
    bool settled;
    pair_step step;
};

template <typename Forms>
constexpr held_before settle_byte_before(int32_t before, int32_t byte, const Forms &forms, const byte_table &greek)
{
    held_before h{{}, false, {0, 0}};
    if (is_accented_char(before)) {
        const size_t row = VOWEL_ROW_FIRST + greek.vowel_number[static_cast<size_t>(before)];
        if (is_greek_diacritic(byte)) {
            h.held.append(forms.form[row][static_cast<size_t>(greek_accent_steps.step[static_cast<size_t>(byte)])]);
            return {h.held, true, ordinary_step(h.held)};
        }
        h.held.append(forms.form[row][0]);
    } else if (before == 'S') {
        // A digit starts a number; otherwise the look-ahead, when this
        // byte settles it.
        const sigma_decision decision = sigma_decision_after(byte);
        if (is_digit(byte))
            return {h.held, true, slow_step(h.held, PAIR_SIGMA_NUMBER)};
        if (decision == sigma_decision::undecided)
            return {h.held, true, slow_step(h.held, PAIR_GIVE_BACK)};
        h.held.append(utf8_form_of(sigma_form(decision)));
    } else if (is_greek_diacritic(before) && is_greek_diacritic(byte)) {
        return {h.held, true, slow_step(h.held, PAIR_RUN)};
    } else if (before == LEAD_NEXT_LINE) {
        // Only reached with lines. A text byte after it: the line start;
        // anything else goes to the ID-code decoder.
        if (!is_lone_next_line_code(before, byte))
            return {h.held, true, slow_step(h.held, PAIR_GIVE_BACK)};
        h.held.append(utf8_form_of(PLAIN_LINE_START));
    }
    return h;
}

// The step of the pair (before, byte), with the vowel forms of one -U
// setting (or the decomposed ones); with lines, the lone LEAD_NEXT_LINE is
// held back.
template <typename Forms>
constexpr pair_step pair_step_of(int32_t before, int32_t byte, const Forms &forms, const byte_table &greek, bool lines)
{
    const held_before settled = settle_byte_before(before, byte, forms, greek);
    if (settled.settled)
        return settled.step;
    pair_bytes held = settled.held;
    switch (greek.action[static_cast<size_t>(byte)]) {
    case byte_action::end_of_run:
        return lines && byte == LEAD_NEXT_LINE ? ordinary_step(held) : slow_step(held, PAIR_STOP);
    case byte_action::capital:
        return slow_step(held, PAIR_CAPITAL);
    case byte_action::escape_code:
        return slow_step(held, byte == '"' ? PAIR_QUOTATION : PAIR_STOP);
    case byte_action::hyphen:
    case byte_action::roman_letter:
        return slow_step(held, PAIR_STOP);
    case byte_action::greek_vowel:
    case byte_action::sigma:
    case byte_action::skip:
        break;
    case byte_action::character:
        if (held.length + greek.fixed_form[static_cast<size_t>(byte)].length > PAIR_STORE)
            return slow_step(held, PAIR_STOP);
        held.append(greek.fixed_form[static_cast<size_t>(byte)]);
        break;
    }
    return ordinary_step(held);
}

// pair_step_of depends on the byte before only through its kind: each
// letter of accented_chars (kinds 0 to ACCENTED_CHAR_COUNT - 1, in its
// order), "S", a diacritic (NUL included), LEAD_NEXT_LINE, or any other
// byte, which settles nothing. The table is built from one row of steps
// per kind, which keeps its constant evaluation short.
inline constexpr int32_t KIND_SIGMA = static_cast<int32_t>(ACCENTED_CHAR_COUNT);
inline constexpr int32_t KIND_DIACRITIC = KIND_SIGMA + 1;
inline constexpr int32_t KIND_NEXT_LINE = KIND_SIGMA + 2;
inline constexpr int32_t KIND_OTHER = KIND_SIGMA + 3;
inline constexpr int32_t BEFORE_KINDS = KIND_OTHER + 1;

constexpr int32_t kind_of_byte_before(int32_t before)
{
    for (int32_t v = 0; v < KIND_SIGMA; v++)
        if (before == accented_chars[v])
            return v;
    if (before == 'S')
        return KIND_SIGMA;
    if (is_greek_diacritic(before))
        return KIND_DIACRITIC;
    if (before == LEAD_NEXT_LINE)
        return KIND_NEXT_LINE;
    return KIND_OTHER;
}

// A byte before of each kind (the kinds after the letters in their order).
constexpr int32_t byte_before_of_kind(int32_t kind)
{
    constexpr int32_t others[] = {'S', ')', LEAD_NEXT_LINE, NO_BYTE_BEFORE};
    return kind < KIND_SIGMA ? accented_chars[kind] : others[kind - KIND_SIGMA];
}

static_assert(kind_of_byte_before(byte_before_of_kind(KIND_OTHER)) == KIND_OTHER
              && kind_of_byte_before(byte_before_of_kind(KIND_DIACRITIC)) == KIND_DIACRITIC);

struct pair_row {
    std::array<pair_step, 256> with_lines{};
    std::array<pair_step, 256> without{};
};

} // namespace pair_building

template <typename Forms>
constexpr greek_pair_table::greek_pair_table(const Forms &forms)
{
    using namespace pair_building;
    const byte_table greek{GREEK};
    std::array<pair_row, BEFORE_KINDS> rows{};
    for (int32_t kind = 0; kind < BEFORE_KINDS; kind++)
        for (int32_t byte = 0; byte < 256; byte++) {
            const int32_t before = byte_before_of_kind(kind);
            rows[static_cast<size_t>(kind)].with_lines[static_cast<size_t>(byte)] = pair_step_of(before, byte, forms, greek, true);
            rows[static_cast<size_t>(kind)].without[static_cast<size_t>(byte)] = pair_step_of(before, byte, forms, greek, false);
        }
    for (int32_t before = 0; before < 256; before++) {
        const pair_row &row = rows[static_cast<size_t>(kind_of_byte_before(before))];
        for (int32_t byte = 0; byte < 256; byte++) {
            const size_t index = pair_index(before, byte);
            bytes[index] = row.with_lines[static_cast<size_t>(byte)].bytes;
            line_step[index] = row.with_lines[static_cast<size_t>(byte)].step;
        }
    }
    // Without lines only the pairs that end in LEAD_NEXT_LINE differ (the
    // code ends the run); with a prefix only the pairs of LEAD_NEXT_LINE
    // and a text byte (a slow step, whatever the text byte). Copied whole
    // and mended, which keeps the constant evaluation short.
    step = line_step;
    prefixed_line_step = line_step;
    for (int32_t other = 0; other < 256; other++) {
        const pair_row &row = rows[static_cast<size_t>(kind_of_byte_before(other))];
        step[pair_index(other, LEAD_NEXT_LINE)] = row.without[LEAD_NEXT_LINE].step;
        if (is_lone_next_line_code(LEAD_NEXT_LINE, other))
            prefixed_line_step[pair_index(LEAD_NEXT_LINE, other)] = PAIR_LINE;
    }
}

// Copied whole, then the pairs with a byte that reading reads as another
// mended: that keeps the constant evaluation short.
constexpr greek_pair_table::greek_pair_table(const greek_pair_table &pairs, const byte_reading &reading)
    : bytes(pairs.bytes), step(pairs.step), line_step(pairs.line_step), prefixed_line_step(pairs.prefixed_line_step)
{
    for (int32_t changed = 0; changed < 256; changed++) {
        if (reading.byte[static_cast<size_t>(changed)] == changed)
            continue;
        for (int32_t other = 0; other < 256; other++)
            for (const auto &[before, byte] : {std::pair{changed, other}, std::pair{other, changed}}) {
                const size_t index = pair_index(before, byte);
                const size_t read = pair_index(reading.byte[static_cast<size_t>(before)],
                                               reading.byte[static_cast<size_t>(byte)]);
                bytes[index] = pairs.bytes[read];
                step[index] = pairs.step[read];
                line_step[index] = pairs.line_step[read];
                prefixed_line_step[index] = pairs.prefixed_line_step[read];
            }
    }
}

namespace pair_building {

// The bytes of a pair are the same with and without lines (the pairs after
// LEAD_NEXT_LINE are only reached with lines), so one array serves both;
// and the steps differ only where the byte is LEAD_NEXT_LINE, which the
// table mends after copying.
template <typename Forms>
constexpr bool same_bytes_with_and_without_lines(const Forms &forms)
{
    const byte_table greek{GREEK};
    for (int32_t kind = 0; kind < BEFORE_KINDS; kind++)
        for (int32_t byte = 0; byte < 256; byte++) {
            const int32_t before = byte_before_of_kind(kind);
            const pair_step with_lines = pair_step_of(before, byte, forms, greek, true);
            const pair_step without = pair_step_of(before, byte, forms, greek, false);
            if (before != LEAD_NEXT_LINE && with_lines.bytes != without.bytes)
                return false;
            if (byte != LEAD_NEXT_LINE && with_lines.step != without.step)
                return false;
        }
    return true;
}

} // namespace pair_building
