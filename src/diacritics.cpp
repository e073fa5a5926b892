// Diacritics: the reader of the diacritic characters after a letter, the -U
// tonos remap, the combining marks after a Roman letter, and the choice of
// a vowel table. The tables themselves are in vowel_tables.h.
#include "diacritics.h"

#include "accent_reader.h"
#include "normalise.h"
#include "output.h"
#include "state.h"

namespace {

// Combining marks written after a Roman letter.
constexpr int32_t COMBINING_GRAVE = 0x0300;
constexpr int32_t COMBINING_ACUTE = 0x0301;
constexpr int32_t COMBINING_CIRCUMFLEX = 0x0302;
constexpr int32_t COMBINING_DIAERESIS = 0x0308;
constexpr int32_t COMBINING_YPOGEGRAMMENI = 0x0345;

// Fields of the diacritic set.
constexpr int32_t BREATHING_FIELD = 0x03; // bits 0-1
constexpr int32_t ACCENT_FIELD = 0x0C;    // bits 2-3

} // namespace

// Starts accents from 0 and reads the diacritic characters at iptr into it.
// The set accepted is latin_accent_chars in state ROMAN and accent_chars
// otherwise. NUL bytes inside the run are skipped; the first other byte is
// left unread at iptr. The run is bounded by the buffer end alone, not by
// the chunk end, so it may consume bytes that an earlier read left there.
void get_accents()
{
    const accent_run run =
        read_accent_run(betastate == ROMAN ? roman_accent_steps : greek_accent_steps, iptr);
    iptr = run.end;
    accents = run.set;
}

// ORs the value of ch into accents and keeps the five bits the reader owns.
// Order and repeats do not matter: ")" with "(" is the diaeresis (3), "\\"
// with "/" the circumflex (12).
void store_accents(int32_t ch)
{
    accents = (accents | accent_value(ch)) & ACCENT_READ_MASK;
}

// The remap itself is tonos_remap (accent_reader.h), which the translator's
// tables of -U vowel forms also use.
void mod_accents()
{
    accents = tonos_remap(accents);
}

// Emits the combining marks of accents through output_utf, always in the
// order diaeresis, accent, iota subscript. Only the diaeresis has a mark of
// the breathing field: Roman letters take no breathings, so in state ROMAN
// the field is 0 or 3.
void output_accents()
{
    if (accents != 0)
        note_unnormalised(optr);
    if ((accents & BREATHING_FIELD) == ACCENT_DIAERESIS)
        output_utf(COMBINING_DIAERESIS);
    switch (accents & ACCENT_FIELD) {
    case ACCENT_GRAVE: output_utf(COMBINING_GRAVE); break;
    case ACCENT_ACUTE: output_utf(COMBINING_ACUTE); break;
    case ACCENT_CIRCUMFLEX: output_utf(COMBINING_CIRCUMFLEX); break;
    default: break;
    }
    if (accents & ACCENT_IOTA_SUBSCRIPT)
        output_utf(COMBINING_YPOGEGRAMMENI);
}

const int32_t *vowel_table_for(int32_t letter, int32_t capital)
{
    if (letter < 0 || letter > 255)
        return nullptr;
    const size_t index = static_cast<size_t>(letter);
    return capital != 0 ? vowel_tables.capital[index] : vowel_tables.small[index];
}
