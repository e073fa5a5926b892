// The byte-pair table of the Greek loop with the -U vowel forms, in a
// translation unit of its own (see pair_tables.h), and the same with
// --lower-case.
#include "translator/pair_tables.h"
#include "translator/tables.h"

namespace {

// The -U vowel forms as a constant of this unit (tables.cpp defines the
// loops' copy).
constexpr vowel_form_table tonos_forms{true, false};

static_assert(pair_building::same_bytes_with_and_without_lines(tonos_forms));

} // namespace

PAIR_TABLE_SECTION constexpr greek_pair_table tonos_greek_pairs{tonos_forms};

static_assert(tonos_greek_pairs.step[pair_index('A', '/')] == 2 && tonos_greek_pairs.step[pair_index('A', ')')] == 3);

LOWER_CASE_PAIR_TABLE_SECTION constexpr greek_pair_table lower_case_tonos_greek_pairs{tonos_greek_pairs, lower_case_reading};

static_assert(lower_case_tonos_greek_pairs.step[pair_index('a', '/')] == 2);
