// The Greek loop: one step per byte, chosen by the byte and the byte before
// it (the pair tables of tables.h), and the few slow steps it takes itself
// through the rule functions. Contract in loops.h.
#include <algorithm>
#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "line_start.h"
#include "state.h"
#include "utf8.h"
#include "quotation.h"
#include "translator/kernels/kernels.h"
#include "translator/kernels/window_tables.h"
#include "translator/loops.h"
#include "translator/rules.h"
#include "translator/tables.h"

namespace {

// The position of the loop and what it may still take: the input at p
// (the run began at start and the loop takes bytes before limit), the
// output at out, and the spare room for kept line starts. The loop's
// functions take it by reference and are all inlined, so that it lives in
// registers; the out-of-line ones take and return its fields by value.
struct greek_cursor {
    const unsigned char *p;
    const unsigned char *start;
    const unsigned char *limit;
    char *out;
    int32_t spare;
};

// The kept line start of a run, and whether the options allow one.
struct greek_lines {
    bool keep;
    kept_line_start kept;
};

// The vowel forms of the loop.
enum class greek_forms : uint8_t {
    plain,      // as they are
    tonos,      // with the -U remap (uses_tonos_forms)
    decomposed, // NFD (nfd_from_decomposed_forms)
};

// The room the loop keeps past PLAIN_FORM_MAX bytes for each byte: a
// pair's store, or the longest decomposed form, which a capital at the
// limit may write.
constexpr int32_t reserve_of(greek_forms forms)
{
    return forms == greek_forms::decomposed ? DECOMPOSED_MAX : PAIR_STORE;
}

// The tables of one set of forms, without --lower-case or with it, as
// constants of the loop's code (no references held in registers).
template <greek_forms Forms, bool LowerCase>
struct greek_tables {
    [[gnu::always_inline]] static const greek_pair_table &pairs()
    {
        if constexpr (Forms == greek_forms::decomposed)
            return LowerCase ? lower_case_decomposed_greek_pairs : decomposed_greek_pairs;
        else if constexpr (Forms == greek_forms::tonos)
            return LowerCase ? lower_case_tonos_greek_pairs : tonos_greek_pairs;
        else
            return LowerCase ? lower_case_greek_pairs : greek_pairs;
    }
    [[gnu::always_inline]] static const auto &vowels()
    {
        if constexpr (Forms == greek_forms::decomposed)
            return decomposed_vowel_forms;
        else
            return Forms == greek_forms::tonos ? tonos_vowel_forms : vowel_forms;
    }
    [[gnu::always_inline]] static const auto &capitals()
    {
        if constexpr (Forms == greek_forms::decomposed)
            return decomposed_capital_vowel_forms;
        else
            return Forms == greek_forms::tonos ? tonos_capital_vowel_forms : capital_vowel_forms;
    }
};

const unsigned char *const BUFFER_END = input_buffer + INPUT_SIZE;

int32_t position_of(const unsigned char *p) { return static_cast<int32_t>(p - input_buffer); }

// A byte of the text as the loop reads it (greek_text_byte): with
// --lower-case (LowerCase) through lower_case_reading, else as it is.
template <bool LowerCase>
[[gnu::always_inline]] inline unsigned char read_as(unsigned char b)
{
    if constexpr (LowerCase)
        return lower_case_reading.byte[b];
    return b;
}

// The pair index of the bytes at p - 1 and p, in one 16-bit load. (The
// pair tables of --lower-case read the bytes as that option reads them.)
[[gnu::always_inline]] inline size_t pair_at(const unsigned char *p)
{
    uint16_t pair;
    std::memcpy(&pair, p - 1, sizeof pair);
    if constexpr (std::endian::native == std::endian::big)
        pair = static_cast<uint16_t>(pair >> 8 | pair << 8);
    return pair;
}

// What a slow step holds back is written first, as its bytes give it.
[[gnu::always_inline]] inline void put_held(greek_cursor &c, uint32_t held)
{
    put_bytes(c.out, held);
    c.out += static_cast<int32_t>(held >> HELD_LENGTH_SHIFT);
}

// The diacritics at p as characters of their own (after a letter that
// does not take them), up to the limit.
[[gnu::always_inline]] inline void put_diacritic_characters(greek_cursor &c)
{
    for (; c.p < c.limit && is_greek_diacritic(*c.p); c.p++)
        c.out = put_form(c.out, greek_bytes.fixed_form[*c.p]);
}

// A diacritic run that goes on past the pair before p: after a vowel that
// the loop wrote with the run's first diacritic (or bare, after a NUL), the
// vowel is written again with the whole run, as the diacritic reader reads
// it (read_accent_run). After anything else the diacritics are characters
// of their own.
struct run_position {
    const unsigned char *p;
    char *out;
};

template <bool LowerCase, typename Vowels>
[[gnu::noinline]] run_position extend_long_run(greek_cursor c, const Vowels &vowels)
{
    const unsigned char *first = c.p - 1;
    while (first > c.start && is_greek_diacritic(first[-1]))
        first--;
    const unsigned char letter = first > c.start ? read_as<LowerCase>(first[-1]) : 0;
    if (first > c.start && is_accented_char(letter)) {
        const auto &vowel = vowels.form[VOWEL_ROW_FIRST + greek_bytes.vowel_number[letter]];
        const accent_run before = read_accent_run(greek_accent_steps, position_of(first), position_of(c.p));
        const accent_run run = read_accent_run(greek_accent_steps, position_of(c.p));
        c.out -= vowel[static_cast<size_t>(before.set)].length;
        c.out = put_form(c.out, vowel[static_cast<size_t>(before.set | run.set)]);
        c.p = input_buffer + run.end;
    } else {
        put_diacritic_characters(c);
    }
    return {c.p, c.out};
}

// PAIR_RUN, a diacritic (or NUL) at p after one at p - 1. Mostly a vowel
// with two diacritics, after which the run ends: the vowel written with
// the first is written again with both (their values combine by OR, as
// the reader combines them).
template <bool LowerCase, typename Vowels>
[[gnu::always_inline]] inline void extend_run(greek_cursor &c, const Vowels &vowels)
{
    const unsigned char *p = c.p;
    const unsigned char letter = p - 2 >= c.start ? read_as<LowerCase>(p[-2]) : 0;
    if (p - 2 >= c.start && p + 1 < BUFFER_END && is_accented_char(letter) && !is_greek_diacritic(p[1])) {
        const auto &vowel = vowels.form[VOWEL_ROW_FIRST + greek_bytes.vowel_number[letter]];
        const size_t before = static_cast<size_t>(greek_accent_steps.step[p[-1]]);
        c.out -= vowel[before].length;
        c.out = put_form(c.out, vowel[before | static_cast<size_t>(greek_accent_steps.step[p[0]])]);
        c.p++;
        return;
    }
    const run_position end = extend_long_run<LowerCase>(c, vowels);
    c.p = end.p;
    c.out = end.out;
}

// PAIR_QUOTATION, the code "\"" at p and its number, as getnum reads it
// (read_number) and handle_escape_codes takes it (toggle_quotation). An
// incomplete number, which getnum reports, and the traces of -S are left
// to the translator (false, with nothing done).
[[gnu::always_inline]] inline bool take_quotation(greek_cursor &c)
{
    const number_read number = read_number(position_of(c.p + 1));
    if (!number.complete || opt_debug_special)
        return false;
    if (is_quotation_number(number.value))
        c.out = put_form(c.out, utf8_form_of(toggle_quotation(number.value)));
    c.p = input_buffer + number.end;
    return true;
}

// PAIR_CAPITAL, "*" at p: its diacritics and the letter, as
// translate_capital reads them (capital_diacritics), with the character of
// capital_character (through its tables). True with p after them, before
// the limit. A "*" without a letter before the buffer end, and a capital
// sigma, are left to the translator (false, with nothing done), as is a
// capital that reaches the limit (false, after it).
template <bool LowerCase, typename Vowels>
[[gnu::always_inline]] inline bool take_capital(greek_cursor &c, const Vowels &capitals)
{
    const accent_run before = read_accent_run(greek_accent_steps, position_of(c.p + 1));
    if (before.end >= INPUT_SIZE)
        return false;
    const uint64_t letter = capital_letters.entry[read_as<LowerCase>(input_buffer[before.end])];
    const uint32_t kind = static_cast<uint32_t>(letter >> 32);
    if (kind == PLAIN_STOP)
        return false;
    const accent_run marks = capital_diacritics(before, before.end);
    c.p = input_buffer + marks.end;
    if (kind <= PLAIN_FORM_MAX) {
        put_bytes(c.out, static_cast<uint32_t>(letter));
        c.out += kind;
    } else {
        c.out = put_form(c.out, capitals.form[kind][static_cast<size_t>(marks.set)]);
    }
    // Diacritics after a letter that had some before it are characters of
    // their own, and the byte after the capital owes nothing to the letter.
    if (before.set != 0)
        put_diacritic_characters(c);
    return c.p < c.limit;
}

// PAIR_SIGMA_NUMBER, a digit at p after a held-back sigma: its number, as
// getnum reads it (read_number), chooses the form (sigma_of_number); a
// number that chooses none, or is incomplete, is left to the translator
// (false, with the sigma given back).
[[gnu::always_inline]] inline bool take_sigma_number(greek_cursor &c)
{
    const number_read number = read_number(position_of(c.p));
    const int32_t form = number.complete ? sigma_of_number(number.value) : 0;
    if (form == 0) {
        c.p--;
        return false;
    }
    c.out = put_form(c.out, utf8_form_of(form));
    c.p = input_buffer + number.end;
    return c.p < c.limit;
}

// The first line start of a run with a prefix, through open_line_at, when
// the longest line start fits and no work header is due (false, with the
// next-line code given back, otherwise). Kept for the next lines when the
// options allow. False also when the line start leaves the text Roman (-r).
struct line_opened {
    greek_cursor c;
    bool go_on;
};

[[gnu::noinline]] line_opened open_prefixed_line(greek_cursor c, greek_lines &lines, int32_t reserve)
{
    if (output_buffer + OUTPUT_SIZE - c.out < OPEN_LINE_ROOM + reserve || book_change != 0) {
        c.p--;
        return {c, false};
    }
    next_line_step();
    char *const line = c.out;
    c.out = open_line_at(c.out);
    lines.kept.ready = false;
    if (lines.keep)
        keep_line_start(lines.kept, line, c.out);
    if (betastate != GREEK)
        return {c, false};
    const loop_room room = room_of_loop(c.p, c.limit, c.out, reserve);
    c.limit = room.limit;
    c.spare = room.spare;
    return {c, c.p < c.limit};
}

// PAIR_LINE: the next-line code before p opens a line with a prefix. After
// the first in the run, mostly a copy of the kept line start; with line
// records mostly the usual line start. False where the loop stops.
[[gnu::always_inline]] inline bool take_prefixed_line(greek_cursor &c, greek_lines &lines, int32_t reserve)
{
    if (lines.kept.ready && c.spare >= KEPT_LINE_COST) [[likely]] {
        c.out = put_kept_line_start(c.out, lines.kept);
        c.spare -= KEPT_LINE_COST;
        return true;
    }
    // With line records, the usual line start stays in the loop: one byte
    // for the code's one, the room as it was.
    if (record_line_is_usual()) {
        next_line_step();
        c.out = open_usual_record_line(c.out);
        return c.p < c.limit && betastate == GREEK;
    }
    const line_opened opened = open_prefixed_line(c, lines, reserve);
    c = opened.c;
    return opened.go_on;
}

// One slow step at p, of the pair at index. Returns false where the loop
// stops; otherwise index is the pair to look up next.
template <bool LowerCase, int32_t LineMode, greek_forms Forms>
[[gnu::always_inline]] inline bool take_slow_step(greek_cursor &c, greek_lines &lines, int8_t step, size_t &index)
{
    using t = greek_tables<Forms, LowerCase>;
    bool go_on = false;
    switch (step) {
    case PAIR_LINE:
        // Only in the steps of LINES_PREFIXED. The text byte at p follows
        // a line start: nothing before it.
        if constexpr (LineMode == LINES_PREFIXED) {
            if (!take_prefixed_line(c, lines, reserve_of(Forms)))
                return false;
            index = pair_index(NO_BYTE_BEFORE, *c.p);
            return true;
        }
        return false;
    case PAIR_RUN:
        extend_run<LowerCase>(c, t::vowels());
        go_on = c.p < c.limit;
        break;
    case PAIR_SIGMA_NUMBER:
        go_on = take_sigma_number(c);
        break;
    case PAIR_QUOTATION:
        put_held(c, t::pairs().bytes[index]);
        go_on = take_quotation(c) && c.p < c.limit;
        break;
    case PAIR_CAPITAL:
        put_held(c, t::pairs().bytes[index]);
        if (!take_capital<LowerCase>(c, t::capitals()))
            return false;
        index = pair_index(NO_BYTE_BEFORE, *c.p);
        return true;
    case PAIR_STOP:
        put_held(c, t::pairs().bytes[index]);
        return false;
    default: // PAIR_GIVE_BACK
        c.p--;
        return false;
    }
    if (go_on)
        index = pair_at(c.p);
    return go_on;
}

// Ordinary steps from p, two at a time while neither is slow: one test and
// one loop end for both. Of two where one is slow, the first is taken
// without a branch when it is ordinary (a slow step's bytes are written
// over later), so that the slow step comes next.
[[gnu::always_inline]] inline void take_ordinary_steps(greek_cursor &c, const greek_pair_table &pairs,
                                                       const std::array<int8_t, PAIR_COUNT> &steps)
{
    const unsigned char *p = c.p;
    char *out = c.out;
    // The last byte the pairs may start at (the loop never starts at the
    // chunk's first byte, so limit is past it).
    const unsigned char *const last = c.limit - 1;
    while (p < last) {
        const size_t first = pair_at(p);
        const size_t second = pair_at(p + 1);
        const int8_t first_step = steps[first];
        const int8_t second_step = steps[second];
        if ((first_step | second_step) < 0) {
            const bool first_ordinary = first_step >= 0;
            put_bytes(out, pairs.bytes[first]);
            out += first_ordinary ? first_step : 0;
            p += first_ordinary;
            break;
        }
        put_bytes(out, pairs.bytes[first]);
        out += first_step;
        put_bytes(out, pairs.bytes[second]);
        out += second_step;
        p += 2;
    }
    c.p = p;
    c.out = out;
}

// The bytes LEAD_NEXT_LINE between from and to. With SSE2, 64 at a time in
// four vectors of byte sums: each lane of a sum counts one column, for at
// most 255 rows, and sums of absolute differences add the lanes up.
#if defined(__SSE2__)
// A lane that holds the byte compares as all ones: minus one.
[[gnu::always_inline]] inline __m128i count_row(__m128i sums, const unsigned char *row)
{
    const __m128i lead = _mm_set1_epi8(static_cast<char>(LEAD_NEXT_LINE));
    return _mm_sub_epi8(sums, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(row)), lead));
}

[[gnu::always_inline]] inline int32_t add_lanes(__m128i sums)
{
    const __m128i total = _mm_sad_epu8(sums, _mm_setzero_si128());
    return _mm_cvtsi128_si32(total) + _mm_cvtsi128_si32(_mm_unpackhi_epi64(total, total));
}
#endif

int32_t count_line_codes(const unsigned char *from, const unsigned char *to)
{
    int32_t count = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    while (to - from >= 64) {
        const unsigned char *rows_end = from + std::min<ptrdiff_t>((to - from) / 64, 255) * 64;
        __m128i a = zero, b = zero, c = zero, d = zero;
        for (; from < rows_end; from += 64) {
            a = count_row(a, from);
            b = count_row(b, from + 16);
            c = count_row(c, from + 32);
            d = count_row(d, from + 48);
        }
        count += add_lanes(a) + add_lanes(b) + add_lanes(c) + add_lanes(d);
    }
    if (to - from >= 16) {
        __m128i sums = zero;
        for (; to - from >= 16; from += 16)
            sums = count_row(sums, from);
        count += add_lanes(sums);
    }
#endif
    for (; from < to; from++)
        count += *from == LEAD_NEXT_LINE;
    return count;
}

// Where the loop ends after ordinary steps, a byte still held back goes
// back to the translator (or the block scanner), which reads what follows
// it: nothing of it has been written. A vowel's diacritics that go on past
// the end are read to their end.
template <bool LowerCase, typename Vowels>
[[gnu::always_inline]] inline void give_back_held(greek_cursor &c, const Vowels &vowels, bool lines)
{
    if (c.p <= c.start)
        return;
    if (is_held_back(read_as<LowerCase>(c.p[-1])) || (lines && c.p[-1] == LEAD_NEXT_LINE))
        c.p--;
    else if (is_greek_diacritic(c.p[-1]) && is_greek_diacritic(*c.p))
        extend_run<LowerCase>(c, vowels);
}

template <greek_forms Forms, bool LowerCase, int32_t LineMode>
[[gnu::always_inline]] inline loop_result run_greek_loop(int32_t from_position, int32_t to_position,
                                                         int32_t out_position, greek_lines &lines)
{
    const unsigned char *const from = input_buffer + from_position;
    const unsigned char *const to = input_buffer + to_position;
    char *const out = output_buffer + out_position;
    using t = greek_tables<Forms, LowerCase>;
    const std::array<int8_t, PAIR_COUNT> &steps = LineMode == LINES_PLAIN      ? t::pairs().line_step
                                                  : LineMode == LINES_PREFIXED ? t::pairs().prefixed_line_step
                                                                               : t::pairs().step;
    const loop_room room = room_of_loop(from, to, out, reserve_of(Forms));
    greek_cursor c{from, from, room.limit, out, room.spare};
    // True when the byte before p, if held back, is still owed.
    bool owed = false;
    // The first byte: nothing before it is held back, so it is looked up
    // after NO_BYTE_BEFORE.
    size_t index = pair_index(NO_BYTE_BEFORE, c.p < c.limit ? *c.p : 0);
    while (c.p < c.limit) {
        int8_t step = steps[index];
        if (step >= 0) [[likely]] {
            put_bytes(c.out, t::pairs().bytes[index]);
            c.out += step;
            c.p++;
            take_ordinary_steps(c, t::pairs(), steps);
            owed = true;
            index = pair_at(c.p);
            step = steps[index];
            // Where the two-step loop ran into the limit; else the slow
            // step that stopped it follows at once.
            if (step >= 0 || c.p >= c.limit)
                continue;
        }
        owed = false;
        if (!take_slow_step<LowerCase, LineMode, Forms>(c, lines, step, index))
            break;
    }
    if (owed)
        give_back_held<LowerCase>(c, t::vowels(), LineMode != LINES_NONE);
    if constexpr (LineMode == LINES_PLAIN)
        take_loop_line_starts(count_line_codes(c.start, c.p));
    return result_of_loop(c.p, c.out, c.limit);
}

// The loop of one set of forms and one way of taking line starts, without
// --lower-case or with it.
template <greek_forms Forms, int32_t LineMode>
loop_result greek_loop_of(int32_t from, int32_t to, int32_t out, greek_lines &lines)
{
    if (opt_lower_case)
        return run_greek_loop<Forms, true, LineMode>(from, to, out, lines);
    return run_greek_loop<Forms, false, LineMode>(from, to, out, lines);
}

template <greek_forms Forms>
loop_result greek_loop_in(int32_t from, int32_t to, int32_t out, int32_t line_mode, greek_lines &lines)
{
    switch (line_mode) {
    case LINES_NONE: return greek_loop_of<Forms, LINES_NONE>(from, to, out, lines);
    case LINES_PLAIN: return greek_loop_of<Forms, LINES_PLAIN>(from, to, out, lines);
    default: return greek_loop_of<Forms, LINES_PREFIXED>(from, to, out, lines);
    }
}

// The pair loop from from; lines is the kept line start of the run, which
// the kernel's line starts and the pair loop's share.
loop_result greek_pair_loop(int32_t from, int32_t to, int32_t out, int32_t line_mode, greek_lines &lines)
{
    // The decomposed forms whatever -U says: NFD takes both to the same.
    if (nfd_from_decomposed_forms())
        return greek_loop_in<greek_forms::decomposed>(from, to, out, line_mode, lines);
    if (uses_tonos_forms())
        return greek_loop_in<greek_forms::tonos>(from, to, out, line_mode, lines);
    return greek_loop_in<greek_forms::plain>(from, to, out, line_mode, lines);
}

// The lines of a run: a kept line start only with prefixed line starts
// whose prefix the options allow to keep.
greek_lines lines_of_run(int32_t line_mode)
{
    return {line_mode == LINES_PREFIXED && text_paths.keep_greek_lines, {false, 0, {}}};
}

// The Greek loop's own step for a prefixed line start (take_prefixed_line,
// as PAIR_LINE takes it), for the kernel to call (prefixed_line_writer).
struct loop_line_writer : prefixed_line_writer {
    greek_lines lines;
    const unsigned char *start; // where the run began
    const unsigned char *to;    // the end of its span
};

// A kept line start fits where the kernel may write: its room keeps
// KERNEL_STORE bytes past the forms before its limit.
static_assert(KERNEL_STORE >= KEPT_LINE_MAX);

bool write_prefixed_line(prefixed_line_writer &self, kernel_cursor &at, const unsigned char *&limit, int32_t &spare)
{
    auto &writer = static_cast<loop_line_writer &>(self);
    // The kernel's copies of the kept line start before this one.
    take_loop_line_starts(at.line_starts);
    at.line_starts = 0;
    greek_cursor c{at.p + 1, writer.start, writer.to, at.out, KEPT_LINE_COST};
    const bool go_on = take_prefixed_line(c, writer.lines, KERNEL_STORE);
    at.p = c.p;
    at.out = c.out;
    const loop_room room = room_of_loop(c.p, writer.to, c.out, KERNEL_STORE);
    limit = room.limit;
    spare = room.spare;
    return go_on && betastate == GREEK;
}

// After a window kernel hands back, the pair loop takes this many bytes
// (or up to the first rule byte) before the kernel tries again.
constexpr int32_t PAIR_SEGMENT = 16;

// The pair loop hands back to the kernel where it reached the end of its
// segment (or gave back the held byte just before it), the span goes on,
// it moved on from the kernel's start, and the text is still Greek (a
// prefixed line start can turn it Roman).
bool back_to_kernel(const loop_result &r, int32_t from, int32_t segment_end, int32_t to)
{
    return segment_end < to && r.next > from && r.next >= segment_end - 1 && r.next < to && betastate == GREEK;
}

// A quotation code where the kernel handed back: the pair loop's own step
// (take_quotation) writes its mark, and the kernel goes on after its
// number, where nothing is held back, without a pair segment between.
// True with from and out after it; false, with nothing done, where the
// pair loop takes it: a number that take_quotation leaves to the
// translator, or no room for the mark before the limit.
bool take_quotation_between_windows(const kernel_cursor &k, const unsigned char *to, int32_t &from, int32_t &out)
{
    // (The kernel may stop at the buffer end, which the limit keeps out.)
    if (room_of_loop(k.p, to, k.out, KERNEL_STORE).limit <= k.p || *k.p != '"')
        return false;
    greek_cursor c{k.p, k.p, to, k.out, 0};
    if (!take_quotation(c))
        return false;
    from = position_of(c.p);
    out = static_cast<int32_t>(c.out - output_buffer);
    return true;
}

} // namespace

greek_window_kernel greek_loop_kernel()
{
    // Not with --lower-case, whose letters the kernels' tables (built for
    // the upper-case letters of the rules) do not know.
    const bool kernel_may_run = opt_lower_case == 0;
    return kernel_may_run ? greek_window_kernel_in_use() : nullptr;
}

// The window kernel and the pair loop in turn: the kernel takes what its
// windows settle, the pair loop the bytes that need the rules.
loop_result greek_loop(int32_t from, int32_t to, int32_t out, int32_t line_mode)
{
    const greek_window_kernel kernel = text_paths.greek_windows;
    loop_line_writer writer{{nullptr, 0, write_prefixed_line}, lines_of_run(line_mode), input_buffer + from, input_buffer + to};
    writer.kept = &writer.lines.kept;
    if (kernel == nullptr)
        return greek_pair_loop(from, to, out, line_mode, writer.lines);
    // The decomposed forms of --nfd whatever -U says, as the pair loop.
    const window_form_table &forms = nfd_from_decomposed_forms() ? decomposed_window_forms
                                     : uses_tonos_forms()        ? tonos_window_forms
                                                                 : window_forms;
    prefixed_line_writer *const prefixed_lines = line_mode == LINES_PREFIXED ? &writer : nullptr;
    for (;;) {
        const loop_room room = room_of_loop(input_buffer + from, input_buffer + to, output_buffer + out, KERNEL_STORE);
        writer.spare = room.spare;
        const kernel_cursor k = kernel(input_buffer + from, room.limit, output_buffer + out, forms,
                                       line_mode == LINES_PLAIN, prefixed_lines);
        take_loop_line_starts(k.line_starts);
        // A prefixed line start that left the text Roman ends the loop.
        if (betastate != GREEK)
            return result_of_loop(k.p, k.out, input_buffer + to);
        if (take_quotation_between_windows(k, input_buffer + to, from, out)) {
            // (Its number may reach past the span, as in the pair loop.)
            if (from >= to)
                return result_of_loop(input_buffer + from, output_buffer + out, input_buffer + to);
            continue;
        }
        const int32_t taken = position_of(k.p);
        const int32_t segment_end = std::min(to, taken + PAIR_SEGMENT);
        const loop_result r =
            greek_pair_loop(taken, segment_end, static_cast<int32_t>(k.out - output_buffer), line_mode, writer.lines);
        if (!back_to_kernel(r, from, segment_end, to))
            return r;
        from = r.next;
        out = r.out;
    }
}
