// The text translator, byte by byte: one run of Beta Code text, up to the
// next byte with the high bit set, into Unicode characters through
// output_utf. Every byte is dispatched in one fixed order (byte_action_of):
// the end of the run, NUL, the line-end hyphen of -N, the code characters,
// a capital, a Greek vowel, a sigma, a Roman letter, any other byte. The
// characters come from the decisions of rules.h.
//
// After each byte the fast loops (loops.h) may take over for as long as
// the bytes need nothing but what their tables give; they hand back at the
// first byte that needs this file.
#include <algorithm>
#include <cstdio>

#include "line_start.h"
#include "diacritics.h"
#include "escape_codes.h"
#include "output.h"
#include "state.h"
#include "translator/translator.h"
#include "translator/loops.h"
#include "translator/rules.h"
#include "translator/tables.h"

namespace {

// With -N, a hyphen followed by blanks and an ID byte is a line-end hyphen:
// it and the blanks are dropped. Returns true with iptr on the ID byte, or
// false with iptr unchanged (just after the hyphen).
bool skip_line_end_hyphen()
{
    int32_t pos = iptr;
    while (pos <= INPUT_LAST && input_buffer[pos] == ' ')
        pos++;
    if (pos <= INPUT_LAST && input_buffer[pos] >= 0x80) {
        iptr = pos;
        record_hyphen_joined = 1;
        return true;
    }
    return false;
}

// The character of a vowel or a capital: with --nfd on the converter's
// forms (nfd_from_decomposed_forms) its NFD form, as the Greek loop writes
// it; else as it is.
void output_greek_letter(int32_t code_point)
{
    if (nfd_from_decomposed_forms())
        output_decomposed(decomposed_form_of(code_point));
    else
        output_utf(code_point);
}

// A capital: "*", its diacritics and the letter (whatever byte it is), as
// capital_diacritics reads them; a capital sigma reads its number.
void translate_capital()
{
    const accent_run before = read_accent_run(greek_accent_steps, iptr);
    iptr = before.end;
    accents = before.set;
    // A "*" at the buffer end has no letter, and a byte with the high bit
    // set is left for the block scanner.
    if (iptr > INPUT_LAST || input_buffer[iptr] >= 0x80) {
        output_utf(0);
        return;
    }
    const int32_t letter = greek_text_byte(input_buffer[iptr], opt_lower_case != 0);
    const accent_run marks = capital_diacritics(before, iptr);
    iptr = marks.end;
    accents = marks.set;
    if (letter == 'S') {
        output_utf(capital_sigma(getnum()));
        return;
    }
    if (uses_tonos_forms() && is_accented_char(letter))
        mod_accents();
    output_greek_letter(capital_character(letter, accents));
}

// A Greek vowel not preceded by "*": its diacritics after it (with the -U
// remap), and the character of its small vowel table.
void translate_greek_vowel(int32_t letter)
{
    get_accents();
    if (uses_tonos_forms())
        mod_accents();
    output_greek_letter(vowel_character(letter, accents));
}

// "S" not preceded by "*": the form its number asks for, else the form the
// look-ahead chooses.
void translate_sigma()
{
    const int32_t form = sigma_of_number(getnum());
    output_utf(form != 0 ? form : which_sigma(iptr));
}

// A Roman letter: itself, then the combining marks of its diacritics.
void translate_roman_letter(int32_t letter)
{
    get_accents();
    output_utf(letter);
    output_accents();
}

// The fast loop of the text state, from iptr up to end, where it may run:
// never with an overlay open (its mark follows every character) or on the
// reference path.
void run_fast_loop(int32_t end)
{
    if (quasi_bracket_code != 0 || !fast_paths)
        return;
    const loop_result result = betastate == ROMAN ? roman_loop(iptr, end, optr, text_paths.roman_line_starts)
                                                  : greek_loop(iptr, end, optr, text_paths.greek_line_starts);
    iptr = result.next;
    optr = result.out;
}

// What became of a byte.
enum class byte_outcome : uint8_t {
    end_of_run, // the byte ends the run (left unread, or taken by -N)
    code,       // an escape code; the next byte is taken here too
    translated, // anything else
};

// One byte of the run at iptr - 1 (already taken), read as a byte of its
// text state.
byte_outcome translate_byte(int32_t taken)
{
    const int32_t byte = betastate == GREEK ? greek_text_byte(taken, opt_lower_case != 0) : taken;
    const byte_table &bytes = text_bytes(betastate);
    switch (bytes.action[static_cast<size_t>(byte)]) {
    case byte_action::end_of_run:
        iptr--;
        return byte_outcome::end_of_run;
    case byte_action::skip:
        break;
    case byte_action::hyphen:
        if (opt_nospace && skip_line_end_hyphen())
            return byte_outcome::end_of_run;
        output_form(bytes.fixed_form['-']);
        break;
    case byte_action::escape_code:
        // The code may switch the text state, and with it the table.
        handle_escape_codes(byte, getnum());
        return byte_outcome::code;
    case byte_action::capital:
        translate_capital();
        break;
    case byte_action::greek_vowel:
        translate_greek_vowel(byte);
        break;
    case byte_action::sigma:
        translate_sigma();
        break;
    case byte_action::roman_letter:
        translate_roman_letter(byte);
        break;
    case byte_action::character:
        output_form(bytes.fixed_form[static_cast<size_t>(byte)]);
        break;
    }
    return byte_outcome::translated;
}

} // namespace

void beta_code(int32_t size)
{
    // The chunk end, never beyond the buffer end.
    const int32_t end = std::min(iptr + size, INPUT_SIZE);
    while (iptr < end) {
        const byte_outcome outcome = translate_byte(input_buffer[iptr++]);
        if (outcome == byte_outcome::end_of_run)
            return;
        if (outcome == byte_outcome::translated)
            run_fast_loop(end);
    }
}

int32_t getnum()
{
    const number_read number = read_number(iptr);
    iptr = number.end;
    if (!number.complete) {
        write_earlier_output();
        report_system_error("\ndid not complete number\n");
    }
    return number.value;
}

int32_t which_sigma(int32_t pos)
{
    for (int32_t k = 0; k < SIGMA_LOOK_AHEAD; k++, pos++) {
        // Undecided at the buffer end: the word ends there.
        if (pos > INPUT_LAST)
            return FINAL_SIGMA;
        const int32_t b = input_buffer[pos];
        const sigma_decision decision = k == 0 ? sigma_decision_after(b) : sigma_decision_of(b);
        if (decision != sigma_decision::undecided)
            return sigma_form(decision);
    }
    return SMALL_SIGMA;
}
