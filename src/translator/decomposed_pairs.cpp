// The byte-pair table of the Greek loop with the decomposed vowel forms of
// --nfd, in a translation unit of its own (see pair_tables.h), and the same
// with --lower-case.
#include "translator/pair_tables.h"
#include "translator/tables.h"

namespace {

// The decomposed vowel forms as a constant of this unit (tables.cpp
// defines the loops' copy).
constexpr decomposed_vowel_table decomposed_forms{false, false};

static_assert(pair_building::same_bytes_with_and_without_lines(decomposed_forms));

} // namespace

PAIR_TABLE_SECTION constexpr greek_pair_table decomposed_greek_pairs{decomposed_forms};

// A vowel and one diacritic: the letter and its mark, 4 bytes.
static_assert(decomposed_greek_pairs.step[pair_index('A', '/')] == 4 && decomposed_greek_pairs.step[pair_index('A', 'N')] == 4);
static_assert(decomposed_greek_pairs.bytes[pair_index('A', '/')] == 0x81CCB1CE);

LOWER_CASE_PAIR_TABLE_SECTION constexpr greek_pair_table lower_case_decomposed_greek_pairs{decomposed_greek_pairs, lower_case_reading};

static_assert(lower_case_decomposed_greek_pairs.step[pair_index('a', '/')] == 4);
