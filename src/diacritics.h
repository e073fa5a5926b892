// Diacritics (diacritics.cpp; the vowel tables are in vowel_tables.h).
#pragma once

#include <cstdint>

// Reads the run of diacritic characters at iptr into accents.
void get_accents();
// Adds the value of one diacritic character to accents.
void store_accents(int32_t ch);
// The -U remap: acute and diaeresis as tonos and dialytika forms.
void mod_accents();
// The combining marks of accents, in fixed order, after a Roman letter.
void output_accents();
// The vowel table of an accented letter ("AEHIOUWR"): the small table, or
// the capital one when capital is 1; nullptr for any other byte.
const int32_t *vowel_table_for(int32_t letter, int32_t capital);
