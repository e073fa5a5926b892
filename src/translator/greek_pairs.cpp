// The byte-pair table of the Greek loop with the vowel forms as they are,
// in a translation unit of its own (see pair_tables.h), and the same with
// --lower-case.
#include "translator/pair_tables.h"
#include "translator/tables.h"

namespace {

// The vowel forms as a constant of this unit (tables.cpp defines the
// loops' copy).
constexpr vowel_form_table plain_forms{false, false};

} // namespace

static_assert(pair_building::same_bytes_with_and_without_lines(plain_forms));

PAIR_TABLE_SECTION constexpr greek_pair_table greek_pairs{plain_forms};

static_assert(greek_pairs.step[pair_index('A', ')')] == 3 && greek_pairs.step[pair_index('A', 'N')] == 4);
static_assert(greek_pairs.step[pair_index('S', ' ')] == 3 && greek_pairs.step[pair_index('S', '1')] == PAIR_SIGMA_NUMBER);
static_assert(greek_pairs.step[pair_index('S', ')')] == PAIR_GIVE_BACK && greek_pairs.step[pair_index('N', '"')] == PAIR_QUOTATION);
static_assert(greek_pairs.step[pair_index(')', '/')] == PAIR_RUN && greek_pairs.step[pair_index('N', '/')] == 1);
static_assert(greek_pairs.step[pair_index(0, '/')] == PAIR_RUN && greek_pairs.step[pair_index('=', 'N')] == 2);
static_assert(greek_pairs.step[pair_index('N', 'A')] == 0 && greek_pairs.step[pair_index('A', 0x80)] == PAIR_STOP);
static_assert(greek_pairs.line_step[pair_index('A', 0x80)] == 2 && greek_pairs.line_step[pair_index(0x80, 'N')] == 3);
static_assert(greek_pairs.line_step[pair_index(0x80, 0)] == PAIR_GIVE_BACK);
static_assert(greek_pairs.prefixed_line_step[pair_index(0x80, '*')] == PAIR_LINE
              && greek_pairs.prefixed_line_step[pair_index(0x80, 0x80)] == PAIR_GIVE_BACK);
static_assert(greek_pairs.bytes[pair_index('A', 0x80)] >> HELD_LENGTH_SHIFT == 2);
static_assert(greek_pairs.step[pair_index('A', '/')] == 3);

LOWER_CASE_PAIR_TABLE_SECTION constexpr greek_pair_table lower_case_greek_pairs{greek_pairs, lower_case_reading};

static_assert(lower_case_greek_pairs.step[pair_index('a', ')')] == 3 && lower_case_greek_pairs.step[pair_index('s', '1')] == PAIR_SIGMA_NUMBER);
static_assert(lower_case_greek_pairs.bytes[pair_index('a', 'n')] == greek_pairs.bytes[pair_index('A', 'N')]);
