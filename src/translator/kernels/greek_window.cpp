// The Greek window kernel (contract in kernels.h), compiled by Highway once
// for each target of HWY_TARGETS. A window is one vector of bytes; each
// byte is classified by table lookups (window_tables.h), the bytes that
// need the rules are found, the window is cut before the first of them at
// a clean place, and the forms of the bytes before the cut are written
// from the form table: per byte, one lookup and one 4-byte store.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "translator/kernels/greek_window.cpp"
#include "translator/kernels/targets.h"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

#include <bit>
#include <cstring>

#include "line_start.h"
#include "translator/kernels/kernels.h"
#include "translator/kernels/window_tables.h"
#include "translator/loops.h"
#include "translator/kernels/window_vectors-inl.h"

#if MORVA_KERNEL_TARGET
HWY_BEFORE_NAMESPACE();
namespace greek_window {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;
using window_vectors::HWY_NAMESPACE::bits_of;
using window_vectors::HWY_NAMESPACE::byte_mask;
using window_vectors::HWY_NAMESPACE::byte_tag;
using window_vectors::HWY_NAMESPACE::byte_vector;
using window_vectors::HWY_NAMESPACE::high_bit_set;
using window_vectors::HWY_NAMESPACE::mask_of;
using window_vectors::HWY_NAMESPACE::WINDOW_MAX;
#if HWY_TARGET == HWY_AVX3_DL
using window_vectors::HWY_NAMESPACE::lookup_128;
using window_vectors::HWY_NAMESPACE::pick_of;
using window_vectors::HWY_NAMESPACE::pick_of_two;
#endif
// The longest sequence a window settles: "*", three diacritics, the
// letter, three diacritics.
constexpr size_t WINDOW_TAIL = 8;

#if HWY_TARGET == HWY_AVX3_DL
// The entry of each byte of v in a table of the 128 bytes below 0x80
// (window_byte_table), by one lookup; bytes with the high bit set get
// high.
HWY_INLINE byte_vector lookup(byte_tag d, byte_vector v, const std::array<uint8_t, 128> &table, byte_vector high)
{
    return hn::IfThenElse(high_bit_set(d, v), high, lookup_128(table.data(), v));
}

HWY_INLINE const std::array<uint8_t, 128> &class_table() { return window_bytes_of_table.classes; }
HWY_INLINE const std::array<uint8_t, 128> &value_table() { return window_bytes_of_table.values; }
#else
// The entry of each byte of v in a window_lookup; bytes with the high bit
// set get high.
HWY_INLINE byte_vector lookup(byte_tag d, byte_vector v, const window_lookup &table, byte_vector high)
{
    const byte_vector sixteen = hn::Set(d, 16);
    byte_vector index = v;
    byte_vector r = hn::TableLookupBytesOr0(hn::LoadDup128(d, table.delta[0].data()), index);
    for (size_t row = 1; row < 8; row++) {
        index = hn::Sub(index, sixteen);
        r = hn::Xor(r, hn::TableLookupBytesOr0(hn::LoadDup128(d, table.delta[row].data()), index));
    }
    return hn::IfThenElse(high_bit_set(d, v), high, r);
}

HWY_INLINE const window_lookup &class_table() { return window_classes; }
HWY_INLINE const window_lookup &value_table() { return window_values; }
#endif

// The lanes where the bit (a single one) is set.
HWY_INLINE byte_mask has(byte_tag d, byte_vector classes, uint8_t bit)
{
    return hn::TestBit(classes, hn::Set(d, bit));
}

// The 16-byte blocks of a window one block up (block j holds block j - 1)
// and one block down, zero where no block comes: the lookups of the
// blocks' moves, made once per kernel call.
struct block_moves {
    alignas(64) uint64_t up[WINDOW_MAX / 8];
    alignas(64) uint64_t down[WINDOW_MAX / 8];
    alignas(64) uint64_t keep_up[WINDOW_MAX / 8];   // all ones where a block came up
    alignas(64) uint64_t keep_down[WINDOW_MAX / 8]; // all ones where a block came down
};

HWY_INLINE block_moves moves_of(byte_tag d)
{
    const hn::Repartition<uint64_t, byte_tag> d64;
    const size_t lanes = hn::Lanes(d64);
    block_moves m{};
    for (size_t i = 0; i < lanes; i++) {
        m.up[i] = i >= 2 ? i - 2 : 0;
        m.down[i] = i + 2 < lanes ? i + 2 : 0;
        m.keep_up[i] = i >= 2 ? ~uint64_t{0} : 0;
        m.keep_down[i] = i + 2 < lanes ? ~uint64_t{0} : 0;
    }
    return m;
}

// A vector of the window and its blocks moved up and down: the lanes of
// its neighbours, by one byte-align step each (back<k>: lane i holds byte
// i - k; ahead<k>: byte i + k; zero outside the window, where the
// neighbours count as nothing).
struct lanes_around {
    byte_vector v;
    byte_vector blocks_up;
    byte_vector blocks_down;
};

HWY_INLINE lanes_around around(byte_tag d, byte_vector v, const block_moves &m)
{
    const hn::Repartition<uint64_t, byte_tag> d64;
    const auto wide = hn::BitCast(d64, v);
    const auto up = hn::And(hn::Load(d64, m.keep_up), hn::TableLookupLanes(wide, hn::SetTableIndices(d64, m.up)));
    const auto down = hn::And(hn::Load(d64, m.keep_down), hn::TableLookupLanes(wide, hn::SetTableIndices(d64, m.down)));
    return {v, hn::BitCast(d, up), hn::BitCast(d, down)};
}

template <int K> HWY_INLINE byte_vector back(byte_tag d, const lanes_around &a)
{
    return hn::CombineShiftRightBytes<16 - K>(d, a.v, a.blocks_up);
}

template <int K> HWY_INLINE byte_vector ahead(byte_tag d, const lanes_around &a)
{
    return hn::CombineShiftRightBytes<K>(d, a.blocks_down, a.v);
}

// What finds the form of each byte of a window: its row (the byte, + 128
// for the letter of a capital) and its column (the diacritic set of a
// vowel or capital, 1 for a final sigma and a plain line start, else 0),
// and whether it is a vowel.
struct form_keys {
    byte_vector rows;
    byte_vector columns;
    byte_mask vowel;
};

// The bits of the window's bytes that decide the cut, lane 0 lowest, and
// their forms.
struct window_masks {
    uint64_t taken; // settled by the window's tables
    uint64_t clean; // the pair loop may start there
    uint64_t line;  // a plain line start
    form_keys keys;
    // With the forms written byte by byte, by the widest kernel: the lane
    // whose form each lane writes (a capital's letter at its "*"), and
    // the letters of capitals, which write nothing at their own place.
    byte_vector form_from;
    uint64_t capital_letters;
};

// What a window settles: how many bytes it takes (the cut), where the
// first byte that needs the rules is, the plain line starts it takes.
struct window_cut {
    size_t taken;
    size_t first_trouble;
    int32_t line_starts;
};

// The class bits of a window's bytes, one bit a lane (lane 0 lowest), so
// that a byte's neighbours are the bits shifted: back<k> (the byte k lanes
// before) is a shift up, ahead<k> a shift down, and lanes outside the
// window count as nothing. The logic between neighbours is done on these
// words, which costs less than on vector masks.
struct class_bits {
    uint64_t lanes; // every lane of the window
    uint64_t diacritic, vowel, sigma, fixed, star, capital_letter;
    uint64_t medial_or_final, final_form, line;

    template <int K> uint64_t back(uint64_t bits) const { return (bits << K) & lanes; }
    template <int K> static uint64_t ahead(uint64_t bits) { return bits >> K; }
};

// The set of the run of at most three diacritics just before or just after
// each byte (their values OR'ed, as the reader combines them): each value
// K lanes away counts where every byte up to it is a diacritic.
template <class Beside>
HWY_INLINE byte_vector run_set(byte_tag d, uint64_t run1, uint64_t run2, uint64_t run3, Beside beside)
{
    const byte_vector v1 = hn::IfThenElseZero(mask_of(d, run1), beside.template at<1>());
    const byte_vector v2 = hn::IfThenElseZero(mask_of(d, run1 & run2), beside.template at<2>());
    const byte_vector v3 = hn::IfThenElseZero(mask_of(d, run1 & run2 & run3), beside.template at<3>());
    return hn::Or(v1, hn::Or(v2, v3));
}

// The values K lanes before and after each lane.
struct values_before {
    byte_tag d;
    const lanes_around &values;
    template <int K> byte_vector at() const { return back<K>(d, values); }
};
struct values_after {
    byte_tag d;
    const lanes_around &values;
    template <int K> byte_vector at() const { return ahead<K>(d, values); }
};

// The letter of a capital: a letter after "*" and at most three
// diacritics.
HWY_INLINE uint64_t capital_letter(const class_bits &c)
{
    const uint64_t dia = c.diacritic, star = c.star;
    const uint64_t chain =
        c.back<1>(star)
        | (c.back<1>(dia) & (c.back<2>(star) | (c.back<2>(dia) & (c.back<3>(star) | (c.back<3>(dia) & c.back<4>(star))))));
    return c.capital_letter & chain;
}

// A "*" that a letter follows, after at most three diacritics, within the
// window.
HWY_INLINE uint64_t star_with_letter(const class_bits &c)
{
    using b = class_bits;
    const uint64_t dia = c.diacritic, letter = c.capital_letter;
    const uint64_t chain =
        b::ahead<1>(letter)
        | (b::ahead<1>(dia)
           & (b::ahead<2>(letter) | (b::ahead<2>(dia) & (b::ahead<3>(letter) | (b::ahead<3>(dia) & b::ahead<4>(letter))))));
    return c.star & chain;
}

// A run of diacritics from a start: a diacritic at most three bytes after
// a start, with only diacritics between.
HWY_INLINE uint64_t in_run(const class_bits &c, uint64_t starts)
{
    const uint64_t dia = c.diacritic;
    return dia & (c.back<1>(starts) | (c.back<1>(dia) & (c.back<2>(starts) | (c.back<2>(dia) & c.back<3>(starts)))));
}

// A plain line start: LEAD_NEXT_LINE (with its line class) before a text
// byte, 1 to 127.
HWY_INLINE uint64_t plain_line(byte_tag d, const class_bits &c, const unsigned char *p)
{
    const byte_vector next = hn::LoadU(d, p + 1);
    const byte_mask text = hn::Not(hn::Or(hn::Eq(next, hn::Zero(d)), high_bit_set(d, next)));
    return c.line & bits_of(d, text);
}

// The form index of each byte, row << 5 | column, in index.
HWY_INLINE void store_index(byte_tag d, byte_vector rows_of, byte_vector columns, uint16_t *index)
{
    const hn::Half<byte_tag> dh;
    const hn::Rebind<uint16_t, decltype(dh)> d16;
    const auto low = hn::Or(hn::ShiftLeft<5>(hn::PromoteTo(d16, hn::LowerHalf(dh, rows_of))),
                            hn::PromoteTo(d16, hn::LowerHalf(dh, columns)));
    const auto high = hn::Or(hn::ShiftLeft<5>(hn::PromoteTo(d16, hn::UpperHalf(dh, rows_of))),
                             hn::PromoteTo(d16, hn::UpperHalf(dh, columns)));
    hn::StoreU(low, d16, index);
    hn::StoreU(high, d16, index + hn::Lanes(d) / 2);
}

// The window at p: its bytes, their values with their neighbours, and
// their class bits.
struct window_bytes {
    byte_vector bytes;
    lanes_around values;
    class_bits bits;
};

HWY_INLINE window_bytes read_window(byte_tag d, const unsigned char *p, const block_moves &m, uint8_t line_class)
{
    const byte_vector bytes = hn::LoadU(d, p);
    // Every byte with the high bit set is alike, but for LEAD_NEXT_LINE.
    const byte_vector high = hn::IfThenElse(hn::Eq(bytes, hn::Set(d, uint8_t{LEAD_NEXT_LINE})), hn::Set(d, line_class),
                                            hn::Set(d, WINDOW_HIGH_CLASS));
    const byte_vector classes = lookup(d, bytes, class_table(), high);
    const byte_vector values = lookup(d, bytes, value_table(), hn::Zero(d));
    const size_t lanes = hn::Lanes(d);
    const class_bits bits{lanes >= 64 ? ~uint64_t{0} : (uint64_t{1} << lanes) - 1,
                          bits_of(d, has(d, classes, WINDOW_DIACRITIC)),
                          bits_of(d, has(d, classes, WINDOW_VOWEL)),
                          bits_of(d, has(d, classes, WINDOW_SIGMA)),
                          bits_of(d, has(d, classes, WINDOW_FIXED)),
                          bits_of(d, has(d, classes, WINDOW_STAR)),
                          bits_of(d, has(d, values, WINDOW_CAPITAL_LETTER)),
                          bits_of(d, hn::Or(has(d, classes, WINDOW_MEDIAL), has(d, classes, WINDOW_FINAL))),
                          bits_of(d, has(d, classes, WINDOW_FINAL)),
                          bits_of(d, has(d, classes, WINDOW_LINE))};
    return {bytes, around(d, values, m), bits};
}

// The lanes whose value has a bit of field.
HWY_INLINE uint64_t in_field(byte_tag d, byte_vector values, uint8_t field)
{
    return bits_of(d, hn::Ne(hn::And(values, hn::Set(d, field)), hn::Zero(d)));
}

// With the forms written byte by byte (marks_by_byte), the diacritics
// whose marks would not follow the one before in canonical order: a
// diacritic after a diacritic of its own field or a later one, or beside
// a NUL, which has no field.
HWY_INLINE uint64_t marks_out_of_order(byte_tag d, const window_bytes &w)
{
    const class_bits &c = w.bits;
    const uint64_t first = in_field(d, w.values.v, WINDOW_MARK_FIELDS[0]);
    const uint64_t second = in_field(d, w.values.v, WINDOW_MARK_FIELDS[1]);
    const uint64_t third = in_field(d, w.values.v, WINDOW_MARK_FIELDS[2]);
    const uint64_t in_order = (c.back<1>(first) & (second | third)) | (c.back<1>(second) & third);
    return c.diacritic & c.back<1>(c.diacritic) & ~in_order;
}

#if HWY_TARGET != HWY_AVX3_DL
// The vowels (small or capital) whose entry is empty: with the forms
// written byte by byte, the sets whose decomposed form is not the letter
// and the marks.
HWY_INLINE uint64_t vowels_without_form(byte_tag d, const form_keys &keys, const window_form_table &forms)
{
    alignas(64) uint16_t index[WINDOW_MAX];
    store_index(d, keys.rows, keys.columns, index);
    uint64_t empty = 0;
    for (uint64_t vowels = bits_of(d, keys.vowel); vowels != 0; vowels &= vowels - 1) {
        const int lane = std::countr_zero(vowels);
        if (forms.entry[index[lane]] == 0)
            empty |= uint64_t{1} << lane;
    }
    return empty;
}
#endif

// The "*" of each capital letter, by how many lanes ahead of it the letter
// is (one to four, with only diacritics between them): the lanes where the
// letter is written when the forms are written byte by byte.
struct stars_of_capitals {
    uint64_t at1, at2, at3, at4;
};
HWY_INLINE stars_of_capitals stars_of(const class_bits &c, uint64_t capital)
{
    using b = class_bits;
    const uint64_t dia = c.diacritic;
    return {c.star & b::ahead<1>(capital), c.star & b::ahead<1>(dia) & b::ahead<2>(capital),
            c.star & b::ahead<1>(dia) & b::ahead<2>(dia) & b::ahead<3>(capital),
            c.star & b::ahead<1>(dia) & b::ahead<2>(dia) & b::ahead<3>(dia) & b::ahead<4>(capital)};
}

#if HWY_TARGET == HWY_AVX3_DL
// With the forms written byte by byte, a capital's letter is written at
// its "*", ahead of the marks of the diacritics between them, and nothing
// at its own place: the lane whose form each lane writes, the "*" the
// letter's at most four lanes on, every other lane its own. (The form of
// the letter's lane, with its set, is the bare letter wherever it has one:
// checked at compile time for every set, every_taken_run_writes_its_
// decomposed_form.) The forms themselves are made from the bytes' own
// keys, so that their lookups need not wait for the moves.
HWY_INLINE byte_vector lanes_of_forms(byte_tag d, const class_bits &c, uint64_t capital)
{
    const auto [at1, at2, at3, at4] = stars_of(c, capital);
    const byte_vector distance =
        hn::Or(hn::Or(hn::IfThenElseZero(mask_of(d, at1 | at3), hn::Set(d, 1)),
                      hn::IfThenElseZero(mask_of(d, at2 | at3), hn::Set(d, 2))),
               hn::IfThenElseZero(mask_of(d, at4), hn::Set(d, 4)));
    return hn::Add(hn::Iota(d, 0), distance);
}
#endif

// With the forms written byte by byte, a capital's letter is written at
// its "*", ahead of the marks of the diacritics between them, and nothing
// at its own place. Its column is not needed there: every set of the
// letter that has a form has the bare letter's (vowels_without_form has
// checked the set at the letter's own place).
HWY_INLINE form_keys letters_at_stars(byte_tag d, const class_bits &c, uint64_t capital, const form_keys &keys,
                                      const block_moves &m)
{
    using b = class_bits;
    const auto [at1, at2, at3, at4] = stars_of(c, capital);
    const lanes_around rows = around(d, keys.rows, m);
    const byte_mask letter = mask_of(d, capital);
    byte_vector moved = hn::IfThenZeroElse(letter, keys.rows);
    moved = hn::IfThenElse(mask_of(d, at1), ahead<1>(d, rows), moved);
    moved = hn::IfThenElse(mask_of(d, at2), ahead<2>(d, rows), moved);
    moved = hn::IfThenElse(mask_of(d, at3), ahead<3>(d, rows), moved);
    moved = hn::IfThenElse(mask_of(d, at4), ahead<4>(d, rows), moved);
    const uint64_t vowel = c.vowel;
    const uint64_t moved_vowel = (vowel & ~capital) | (at1 & b::ahead<1>(vowel)) | (at2 & b::ahead<2>(vowel))
                                 | (at3 & b::ahead<3>(vowel)) | (at4 & b::ahead<4>(vowel));
    return {moved, hn::IfThenZeroElse(letter, keys.columns), mask_of(d, moved_vowel)};
}

// Classifies the window at p: which bytes its tables settle, and the keys
// of their forms. With the forms written byte by byte (MarksByByte), it
// settles no capital with diacritics after the letter, nor one of a
// letter that is no vowel with diacritics before it (its character has
// none of them), no diacritic out of order and no vowel without a form;
// and it writes each capital's letter at its "*" (letters_at_stars).
template <bool MarksByByte>
HWY_INLINE window_masks classify_window(byte_tag d, const unsigned char *p, const block_moves &m, uint8_t line_class,
                                        const window_form_table &forms)
{
    const window_bytes w = read_window(d, p, m, line_class);
    const class_bits &c = w.bits;
    using b = class_bits;
    const uint64_t final_sigma = c.sigma & b::ahead<1>(c.final_form);
    const uint64_t sigma = c.sigma & b::ahead<1>(c.medial_or_final);
    const uint64_t line = plain_line(d, c, p);

    // A capital letter takes the diacritics before it, or, when they give
    // no set, those after it, as a small vowel does: those are the heads.
    const uint64_t capital = capital_letter(c);
    const byte_vector before = run_set(d, c.back<1>(c.diacritic), c.back<2>(c.diacritic), c.back<3>(c.diacritic),
                                       values_before{d, w.values});
    const byte_vector after = run_set(d, b::ahead<1>(c.diacritic), b::ahead<2>(c.diacritic),
                                      b::ahead<3>(c.diacritic), values_after{d, w.values});
    const uint64_t marked = capital & ~bits_of(d, hn::Eq(before, hn::Zero(d)));
    const uint64_t heads = (c.vowel | capital) & ~marked;
    // A diacritic is taken with a head or a "*" at most three bytes before.
    const uint64_t with_letter = in_run(c, heads | c.star);

    const byte_vector columns = hn::IfThenElse(
        mask_of(d, marked), before,
        hn::IfThenElse(mask_of(d, c.vowel | capital), after, hn::IfThenElseZero(mask_of(d, final_sigma | line), hn::Set(d, 1))));
    const byte_vector rows_of =
        hn::Or(hn::And(w.bytes, hn::Set(d, 0x7F)), hn::IfThenElseZero(mask_of(d, capital), hn::Set(d, 0x80)));
    const uint64_t settled = c.fixed | c.vowel | sigma | with_letter | line | capital;
    window_masks r{settled | star_with_letter(c), ~(c.diacritic | capital) & c.lanes, line,
                   {rows_of, columns, mask_of(d, c.vowel)}, hn::Zero(d), 0};
    if constexpr (MarksByByte) {
        const uint64_t marked_capital = capital & (b::ahead<1>(c.diacritic) | (c.back<1>(c.diacritic) & ~c.vowel));
#if HWY_TARGET == HWY_AVX3_DL
        // (The vowels without a form: vowels_without_form, on the forms.)
        (void)forms;
        (void)m;
        r.taken &= ~(marked_capital | marks_out_of_order(d, w));
        r.form_from = lanes_of_forms(d, c, capital);
        r.capital_letters = capital;
#else
        r.taken &= ~(marked_capital | marks_out_of_order(d, w) | vowels_without_form(d, r.keys, forms));
        r.keys = letters_at_stars(d, c, capital, r.keys, m);
#endif
    }
    return r;
}

// The cut of a window: the last clean byte at or before the first byte
// that is not taken (and before the window's last byte, whose successor
// only limit bounds), so that nothing before it waits for a byte after it.
HWY_INLINE window_cut cut_window(byte_tag d, const window_masks &m)
{
    const size_t lanes = hn::Lanes(d);
    const uint64_t every_lane = lanes >= 64 ? ~uint64_t{0} : (uint64_t{1} << lanes) - 1;
    const uint64_t trouble = ~m.taken & every_lane;
    const size_t first_trouble = trouble != 0 ? static_cast<size_t>(std::countr_zero(trouble)) : lanes;
    const size_t last = first_trouble < lanes - 1 ? first_trouble : lanes - 1;
    const uint64_t allowed = last >= 63 ? ~uint64_t{0} : (uint64_t{2} << last) - 1;
    const uint64_t candidates = m.clean & allowed;
    const size_t cut = candidates != 0 ? static_cast<size_t>(63 - std::countl_zero(candidates)) : 0;
    const uint64_t before_cut = (uint64_t{1} << cut) - 1;
    return {cut, first_trouble, std::popcount(m.line & before_cut)};
}

#if HWY_TARGET == HWY_AVX3_DL
// Byte k of the form of each byte of the window, from plane k of the
// planes: the vowels' by their place and set in four lookups of 128 (the
// capitals' in the last two), the others' by their row in two.
HWY_INLINE byte_vector form_byte(byte_tag d, const window_form_planes &planes, size_t k, const form_keys &keys)
{
    const byte_vector place = lookup_128(window_bytes_of_table.vowel_place.data(), keys.rows);
    const byte_vector vowel_key = hn::Or(hn::ShiftLeft<5>(hn::And(place, hn::Set(d, 3))), keys.columns);
    const byte_mask second_half = hn::TestBit(place, hn::Set(d, 4));
    const byte_mask capital = high_bit_set(d, keys.rows);
    const uint8_t *vowels = planes.vowel[k].data();
    const byte_vector small = hn::IfThenElse(second_half, lookup_128(vowels + 128, vowel_key), lookup_128(vowels, vowel_key));
    const byte_vector capitals =
        hn::IfThenElse(second_half, lookup_128(vowels + 384, vowel_key), lookup_128(vowels + 256, vowel_key));
    // A column of a byte other than a vowel is 1 for the rows whose forms
    // the planes keep 128 rows on, else 0 or a capital letter's set.
    const byte_vector other_row = hn::IfThenElse(hn::Eq(keys.columns, hn::Zero(d)), keys.rows,
                                                 hn::Or(keys.rows, hn::Set(d, 0x80)));
    const uint8_t *others = planes.other[k].data();
    const byte_vector other = hn::IfThenElse(high_bit_set(d, other_row), lookup_128(others + 128, other_row),
                                             lookup_128(others, other_row));
    return hn::IfThenElse(keys.vowel, hn::IfThenElse(capital, capitals, small), other);
}

// The slots of a quarter of the window's forms: byte s of the quarter's
// output slots is byte s % 4 of the form of byte s / 4 of the quarter, read
// from the first plane (k = 0), the second (k = 1, the index + 64 takes it
// from the second of two vectors), or the third (through a lookup of one).
alignas(64) constexpr uint8_t QUARTER_SLOTS[64] = {
    0,  64, 0,  0,  1,  65, 1,  1,  2,  66, 2,  2,  3,  67, 3,  3,  4,  68, 4,  4,  5,  69,
    5,  5,  6,  70, 6,  6,  7,  71, 7,  7,  8,  72, 8,  8,  9,  73, 9,  9,  10, 74, 10, 10,
    11, 75, 11, 11, 12, 76, 12, 12, 13, 77, 13, 13, 14, 78, 14, 14, 15, 79, 15, 15};
alignas(16) constexpr uint8_t SLOT_BYTE[16] = {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3};

// The first three bytes of the form of each byte of a window and the
// length of each form (window_length_by_lead: one for each bound passed
// of 0, 0x80 and 0xE0), built in registers from the form planes.
struct window_output {
    byte_vector first, second, third, length;
};

HWY_INLINE window_output output_of(byte_tag d, const form_keys &keys, const window_form_table &forms)
{
    const window_form_planes &planes = forms.planes;
    const byte_vector first = form_byte(d, planes, 0, keys);
    const hn::RebindToSigned<byte_tag> ds;
    const auto none = hn::VecFromMask(ds, hn::RebindMask(ds, hn::Eq(first, hn::Zero(d))));
    const auto wide = hn::VecFromMask(ds, hn::RebindMask(ds, high_bit_set(d, first)));
    const auto three = hn::VecFromMask(ds, hn::RebindMask(ds, hn::Gt(first, hn::Set(d, 0xDF))));
    const byte_vector length = hn::BitCast(d, hn::Sub(hn::Add(hn::Set(ds, 1), none), hn::Add(wide, three)));
    return {first, form_byte(d, planes, 1, keys), form_byte(d, planes, 2, keys), length};
}

// The vowels (small or capital) whose form is empty: with the forms
// written byte by byte, the sets whose decomposed form is not the letter
// and the marks.
HWY_INLINE uint64_t vowels_without_form(byte_tag d, const form_keys &keys, const window_output &w)
{
    return bits_of(d, hn::And(keys.vowel, hn::Eq(w.first, hn::Zero(d))));
}

// The forms moved to the lanes that write them (letters_at_stars): each
// lane's from its lane of form_from, none at the letters of capitals.
HWY_INLINE window_output forms_at_stars(byte_tag d, const window_output &w, const window_masks &m)
{
    const byte_vector length = hn::IfThenZeroElse(mask_of(d, m.capital_letters), pick_of(w.length, m.form_from));
    return {pick_of(w.first, m.form_from), pick_of(w.second, m.form_from), pick_of(w.third, m.form_from), length};
}

// Writes the forms of the first count bytes of the window: four bytes of
// room for each byte, a quarter of the window at a time, the bytes of each
// form kept (as many as its length says) and packed together by one
// compress (VBMI2), and all 64 bytes stored (the room allows KERNEL_STORE
// bytes past the forms).
HWY_INLINE char *put_window(byte_tag d, const window_output &w, size_t count, char *out)
{
    const byte_vector length = hn::IfThenElseZero(hn::FirstN(d, count), w.length);
    const byte_vector slot_byte = hn::LoadDup128(d, SLOT_BYTE);
    const byte_mask third_slot = hn::Eq(slot_byte, hn::Set(d, 2));
    byte_vector slots = hn::Load(d, QUARTER_SLOTS);
    for (size_t q = 0; q < count; q += 16) {
        const byte_vector bytes = hn::IfThenElse(third_slot, pick_of(w.third, slots), pick_of_two(w.first, w.second, slots));
        const byte_mask keep = hn::Lt(slot_byte, pick_of(length, slots));
        hn::StoreU(hn::Compress(bytes, keep), d, reinterpret_cast<uint8_t *>(out));
        out += hn::CountTrue(d, keep);
        slots = hn::Add(slots, hn::Set(d, 16));
    }
    return out;
}
#else
// The form index of each byte of a window (store_index).
struct window_output {
    alignas(64) uint16_t index[WINDOW_MAX];
    const window_form_table &forms;
};

HWY_INLINE window_output output_of(byte_tag d, const form_keys &keys, const window_form_table &forms)
{
    window_output w{{}, forms};
    store_index(d, keys.rows, keys.columns, w.index);
    return w;
}

// Writes the forms of the first count bytes of the window.
HWY_INLINE char *put_window(byte_tag, const window_output &w, size_t count, char *out)
{
    for (size_t i = 0; i < count; i++) {
        const uint32_t entry = w.forms.entry[w.index[i]];
        std::memcpy(out, &entry, sizeof entry);
        out += entry >> WINDOW_LENGTH_SHIFT;
    }
    return out;
}
#endif

// The forms of the window's bytes. With the forms written byte by byte,
// the widest kernel takes the vowels without a form out of the bytes
// taken and moves the capitals' letters to their stars here; the others
// have done both on the keys (classify_window).
template <bool MarksByByte>
HWY_INLINE window_output forms_of_window(byte_tag d, window_masks &masks, const window_form_table &forms)
{
#if HWY_TARGET == HWY_AVX3_DL
    if constexpr (MarksByByte) {
        const window_output w = output_of(d, masks.keys, forms);
        masks.taken &= ~vowels_without_form(d, masks.keys, w);
        return forms_at_stars(d, w, masks);
    }
#endif
    return output_of(d, masks.keys, forms);
}

// The prefixed line starts of a kernel run: the loop's writer, the spare
// room past the limit for kept copies (as the writer gives it at the
// start, then as write sets it), and the copies made since write last
// took them.
struct prefixed_line_run {
    prefixed_line_writer *writer;
    int32_t spare;
    int32_t kept_copies;
};

// A prefixed line start at the cut, every byte before it taken: the kept
// line start copied where it is ready and the spare room allows, else
// written by the loop's own step; the kernel goes on after it.
HWY_INLINE bool take_prefixed_line(prefixed_line_run &lines, const unsigned char *&p, char *&out,
                                   const unsigned char *&limit)
{
    kept_line_start &kept = *lines.writer->kept;
    if (kept.ready && lines.spare >= KEPT_LINE_COST) [[likely]] {
        out = copy_kept_line_start(out, kept);
        p++;
        lines.spare -= KEPT_LINE_COST;
        lines.kept_copies++;
        return true;
    }
    kernel_cursor at{p, out, lines.kept_copies};
    const bool go_on = lines.writer->write(*lines.writer, at, limit, lines.spare);
    lines.kept_copies = at.line_starts;
    p = at.p;
    out = at.out;
    return go_on;
}

template <bool MarksByByte>
kernel_cursor take_windows(const unsigned char *p, const unsigned char *limit, char *out,
                           const window_form_table &forms, bool plain_lines, prefixed_line_writer *prefixed_lines)
{
    const byte_tag d;
    const size_t lanes = hn::Lanes(d);
    const block_moves moves = moves_of(d);
    const bool lines = plain_lines || prefixed_lines != nullptr;
    const uint8_t line_class = lines ? WINDOW_HIGH_CLASS | WINDOW_LINE : WINDOW_HIGH_CLASS;
    // A prefixed line start is not the window's to write: the window is
    // cut there.
    const uint64_t lines_taken = plain_lines ? ~uint64_t{0} : 0;
    int32_t line_starts = 0;
    prefixed_line_run prefixed{prefixed_lines, prefixed_lines != nullptr ? prefixed_lines->spare : 0, 0};
    // (p may lie past limit, where a capital read before it reached.)
    // All but the last lane: a window with no trouble there is cut at its
    // last clean byte.
    const uint64_t before_last = (uint64_t{1} << (lanes - 1)) - 1;
    while (limit - p >= static_cast<ptrdiff_t>(lanes)) {
        window_masks masks = classify_window<MarksByByte>(d, p, moves, line_class, forms);
        const window_output w = forms_of_window<MarksByByte>(d, masks, forms);
        masks.taken &= ~masks.line | lines_taken;
        const uint64_t clean = masks.clean;
        if ((~masks.taken & before_last) == 0 && clean > 1) [[likely]] {
            // The next window's place comes from the clean bytes alone, so
            // that the processor reads and classifies it while this one's
            // forms are still being made; what settles the bytes only decides
            // this branch.
            const auto taken = static_cast<size_t>(63 - std::countl_zero(clean));
            out = put_window(d, w, taken, out);
            line_starts += std::popcount(masks.line & lines_taken & ((uint64_t{1} << taken) - 1));
            p += taken;
            continue;
        }
        // A prefixed line start with every byte before it taken: the cut is
        // there. Its place comes from the line bits alone, so that the
        // next window (at the text byte after it) is read and classified
        // while this one is still being settled.
        if (prefixed_lines != nullptr && masks.line != 0) {
            const auto line = static_cast<size_t>(std::countr_zero(masks.line));
            if ((~masks.taken & ((uint64_t{1} << line) - 1)) == 0) [[likely]] {
                out = put_window(d, w, line, out);
                p += line;
                if (!take_prefixed_line(prefixed, p, out, limit))
                    break;
                continue;
            }
        }
        const window_cut cut = cut_window(d, masks);
        out = put_window(d, w, cut.taken, out);
        line_starts += plain_lines ? cut.line_starts : 0;
        p += cut.taken;
        // A prefixed line start at the cut (every byte before it taken).
        if (prefixed_lines != nullptr && ((masks.line >> cut.taken) & 1) != 0) {
            if (!take_prefixed_line(prefixed, p, out, limit))
                break;
            continue;
        }
        // A byte that needs the rules, unless it is one whose sequence the
        // window's end cut (the next window starts with it).
        if (cut.taken == 0 || cut.first_trouble + WINDOW_TAIL < lanes)
            break;
    }
    return {p, out, line_starts + prefixed.kept_copies};
}

kernel_cursor take_greek_windows(const unsigned char *p, const unsigned char *limit, char *out,
                                 const window_form_table &forms, bool plain_lines,
                                 prefixed_line_writer *prefixed_lines)
{
    if (forms.marks_by_byte)
        return take_windows<true>(p, limit, out, forms, plain_lines, prefixed_lines);
    return take_windows<false>(p, limit, out, forms, plain_lines, prefixed_lines);
}

} // namespace HWY_NAMESPACE
} // namespace greek_window
HWY_AFTER_NAMESPACE();
#endif

#if HWY_ONCE
greek_window_kernel greek_window_for(text_kernel kernel)
{
    switch (kernel) {
#if HWY_TARGETS & HWY_AVX3_DL
    case text_kernel::avx512vbmi2: return &greek_window::N_AVX3_DL::take_greek_windows;
#endif
#if HWY_TARGETS & HWY_AVX3
    case text_kernel::avx512: return &greek_window::N_AVX3::take_greek_windows;
#endif
#if HWY_TARGETS & HWY_AVX2
    case text_kernel::avx2: return &greek_window::N_AVX2::take_greek_windows;
#endif
#if HWY_TARGETS & HWY_SSE4
    case text_kernel::sse4: return &greek_window::N_SSE4::take_greek_windows;
#endif
    default: return nullptr;
    }
}
#endif
