// morva: TLG/PHI Beta Code to UTF-8 converter.
//
// The process-wide state and the functions that the modules share. All the
// state is defined in state.cpp; reset_state() puts every variable back to
// its program-start value, so that tests can run conversions in-process.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

// ---------------------------------------------------------------------------
// Sizes and constants
// ---------------------------------------------------------------------------

inline constexpr int32_t INPUT_SIZE = 8192;           // bytes of one chunk
inline constexpr int32_t INPUT_LAST = INPUT_SIZE - 1; // the buffer end, 8191
inline constexpr int32_t OUTPUT_SIZE = 1048575;       // 0xFFFFF bytes of output buffer
inline constexpr int32_t UTF8_MAX = 4;                // longest UTF-8 sequence

inline constexpr int32_t GREEK = 1; // betastate values
inline constexpr int32_t ROMAN = 2;

inline constexpr int32_t CITATION_LEVELS = 52; // a-z rows 0-25, A-Z rows 26-51
inline constexpr int32_t CITATION_WIDTH = 32;  // 31 characters and a zero byte
inline constexpr int32_t CITATION_TEXT_MAX = CITATION_WIDTH - 1;

inline constexpr int32_t PARAMETER_MAX = 252;             // -e and -Z texts
inline constexpr int32_t PARAMETER_SIZE = PARAMETER_MAX + 1;

inline constexpr int32_t QUOTATION_NUMBERS = 61; // quotation numbers 0-60

inline constexpr int32_t OUTPUT_NAME_MAX = 250; // longest output path accepted
// "%s-%s.txt": the output name, "-", the work citation, ".txt", a zero byte.
inline constexpr int32_t WORK_PATH_SIZE = OUTPUT_NAME_MAX + 1 + CITATION_TEXT_MAX + 4 + 1;

// The longest custom prefix: every two characters of a 252-byte format can
// name a level, and each level can expand to a 252-byte -e text.
inline constexpr int32_t CITE_PIECE_MAX = PARAMETER_MAX; // >= 11 digits + 31 characters
inline constexpr int32_t OUTBUF_SIZE = (PARAMETER_MAX / 2) * CITE_PIECE_MAX + 1;

// Longest ID code: escape lead byte, level selector, H, L, 31 text bytes, 0xFF.
inline constexpr int32_t ID_CODE_MAX = 1 + 1 + 2 + CITATION_TEXT_MAX + 1;

// Distinct per-work files one -W run remembers (to append, not truncate,
// when a work returns later in the input), each by its whole name after the
// output name and "-": the work citation and ".txt", and a zero byte.
inline constexpr int32_t WORK_FILES_MAX = 16384;
inline constexpr int32_t WORK_NAME_SIZE = CITATION_TEXT_MAX + 4 + 1;

// Citation rows that the program names.
inline constexpr int32_t LEVEL_A = 0;
inline constexpr int32_t LEVEL_B = 1; // the work citation
inline constexpr int32_t LEVEL_C = 2;
inline constexpr int32_t LEVEL_D = 3;
inline constexpr int32_t LEVEL_N = 13;
inline constexpr int32_t LEVEL_V = 21;
inline constexpr int32_t LEVEL_W = 22;
inline constexpr int32_t LEVEL_X = 23;
inline constexpr int32_t LEVEL_Y = 24;
inline constexpr int32_t LEVEL_Z = 25;
inline constexpr int32_t LEVEL_CAPITAL_A = 26;

// ---------------------------------------------------------------------------
// Process-wide state (defined and documented in state.cpp)
// ---------------------------------------------------------------------------

// Chunk and output buffer.
inline constexpr int32_t READ_AHEAD_SIZE = 16 * INPUT_SIZE; // bytes one read may bring
extern unsigned char read_ahead[READ_AHEAD_SIZE];
extern int32_t read_ahead_start;
extern int32_t read_ahead_end;
extern unsigned char input_buffer[INPUT_SIZE];
extern int32_t iptr;
extern char output_buffer[OUTPUT_SIZE];
extern int32_t optr;
extern int32_t start_new_line;

// Where output_buffer goes when it is written out (the driver sets these).
extern int32_t output_fd;
extern int32_t output_earlier;
extern int32_t output_is_stdout;
extern int32_t write_failed;

// Text translation.
extern int32_t fast_paths;

// How the Greek text loop and the Roman one take the line start of the
// ordinary line code: not at all, as a line feed, or as the line feed and
// the citation prefix of the options.
inline constexpr int32_t LINES_NONE = 0;
inline constexpr int32_t LINES_PLAIN = 1;
inline constexpr int32_t LINES_PREFIXED = 2;

// The choices of the block scanner that hold for a whole run, made once
// from the options and fast_paths by choose_text_paths (the driver calls it
// at its start; the block scanner calls it when a scan comes first).
struct text_path_choice {
    bool chosen;             // false until choose_text_paths ran for this run
    bool fast_codes;         // lines may take the fast paths (no -C, no -V)
    bool simple_lines;       // line_start_is_simple()
    int32_t greek_line_starts; // LINES_NONE, LINES_PLAIN or LINES_PREFIXED
    int32_t roman_line_starts; // the same for the Roman text loop
    bool keep_greek_lines;   // the Greek loop may keep its line start (line_start.h)
    bool keep_roman_lines;   // the same for the Roman loop
};
extern text_path_choice text_paths;
void choose_text_paths();

// Line starts opened so far in the run, on every path.
extern int64_t line_starts;
extern int32_t betastate;
extern int32_t accents;
extern int32_t quasi_bracket_code;
extern int32_t quotation_open[QUOTATION_NUMBERS];

// Citation table and ID-code decoder.
extern char citation[CITATION_LEVELS][CITATION_WIDTH];
extern int32_t icitation[CITATION_LEVELS];
extern char previous_bcit[CITATION_LEVELS][CITATION_WIDTH];
extern int32_t book_change;
extern int32_t id_level;
extern int32_t id_command;
extern int32_t id_char;
extern unsigned char id_pending[ID_CODE_MAX];
extern int32_t id_pending_count;

// Which of the levels v..z (bit 0 v .. bit 4 z) an ID code addressed
// since the last command at level a, b or n.
extern int32_t addressed_levels;

// Line records (line_records.h).
struct line_record_sink;
inline constexpr int32_t RECORD_NONE = 0;       // no line opened yet in the run
inline constexpr int32_t RECORD_LINE_START = 1; // a line start is being written
inline constexpr int32_t RECORD_OPEN = 2;       // a record is open, its text from record_text_from
extern const line_record_sink *record_sink;
extern int32_t record_phase;
extern int32_t record_text_from;
extern int32_t record_title_code;
extern int32_t record_hyphen_joined;

// Per-work files opened by this run (-W).
extern char work_files[WORK_FILES_MAX][WORK_NAME_SIZE];
extern int32_t work_files_count;

// Line-start citation prefixes.
extern int32_t prev_cit_w;
extern int32_t prev_cit_x;
extern int32_t prev_cit_y;
extern char outbuf[OUTBUF_SIZE];

// Normal forms of the output (opt_normal_form).
inline constexpr int32_t NORMAL_NONE = 0;
inline constexpr int32_t NORMAL_NFC = 1;
inline constexpr int32_t NORMAL_NFD = 2;

// The normaliser's text on its way out (normalise.cpp). The text after the
// last normalisation boundary is held back: normally a few bytes (the end
// of a word); longer only when a run without any boundary (nothing but
// combining marks, say) goes on for this long, which is then normalised in
// pieces as it comes. The normalised bytes are written when their buffer
// fills and at the end of every piece.
inline constexpr int32_t NORMAL_HELD_SIZE = 64 * 1024;
inline constexpr int32_t NORMALISED_BATCH_SIZE = 256 * 1024;
extern char normal_held[NORMAL_HELD_SIZE];
extern int32_t normal_held_length;
extern char normalised[NORMALISED_BATCH_SIZE];
extern int32_t normalised_length;
// The places in the text of the next piece that the converter noted
// (note_unnormalised), in ascending order: enough for a piece of Latin text
// with a diacritic on every other letter. Where they run out, everything
// from normal_marked_from on counts as noted.
inline constexpr int32_t NORMAL_MARKS_MAX = 16384;
inline constexpr int32_t NORMAL_NO_POSITION = INT32_MAX;
extern int32_t normal_marks[NORMAL_MARKS_MAX];
extern int32_t normal_mark_count;
extern int32_t normal_marked_from;
extern int32_t normal_notes_only;

// Option flags, set only while the command line is read.
extern int32_t opt_blank;         // -B
extern int32_t opt_debug_cit;     // -C
extern int32_t opt_nospace;       // -N
extern int32_t opt_debug_special; // -S
extern int32_t opt_debug_bracket; // -T
extern int32_t opt_U370;          // -U
extern int32_t opt_verbose;       // -V
extern int32_t opt_multiple;      // -W
extern int32_t opt_ebook_cit_x;   // -X
extern int32_t opt_ebook_cit_y;   // -Y
extern int32_t opt_cprefix;       // -Z
extern int32_t opt_cit_id;        // -a -b -c -d
extern int32_t opt_ecit_blank;    // -e
extern int32_t opt_page;          // -p
extern int32_t opt_roman;         // -r
extern int32_t opt_vcit;          // -v
extern int32_t opt_wcit;          // -w
extern int32_t opt_xcit;          // -x
extern int32_t opt_ycit;          // -y
extern int32_t opt_zcit;          // -z
extern int32_t opt_normal_form;   // --nfc, --nfd: NORMAL_NFC, NORMAL_NFD; NORMAL_NONE without
extern int32_t opt_lower_case;    // --lower-case
extern char cformat[PARAMETER_SIZE];
extern char ecite[PARAMETER_SIZE];
extern const char prog_version[];

// Puts every variable above back to its program-start value.
void reset_state();

// True when --nfc takes the converter's NFC forms: on the fast paths, and
// without -V, whose trace shows how full the output buffer is, as with the
// forms of the plain output, and not for line records, whose texts are in
// the plain forms. (The reference path, -V and the records leave all of
// NFC to the normaliser.)
inline bool nfc_from_tonos_forms()
{
    return opt_normal_form == NORMAL_NFC && fast_paths && !opt_verbose && record_sink == nullptr;
}

// True when vowels take the tonos forms of the Greek and Coptic block where
// -U asks for them: with -U, and for --nfc (nfc_from_tonos_forms), since
// NFC turns every oxia form into its tonos form.
inline bool uses_tonos_forms()
{
    return opt_U370 || nfc_from_tonos_forms();
}

// ---------------------------------------------------------------------------
// Command line (command_line.cpp)
// ---------------------------------------------------------------------------

// Reads the options of argv into the flags. Returns -1 when the conversion
// should run, with *input_path and *output_path set ("" for a standard
// stream); otherwise the exit status (0 after the usage text, 1 for a
// missing or oversized parameter).
int32_t read_options(int argc, char **argv, const char **input_path, const char **output_path);
void usage_info();
// Closes the buffered standard output stream at exit, as the usual tools
// do: a usage text or message that could not be written (a full device, a
// closed descriptor) is reported on standard error and makes the status 1.
// Returns the final status. When the converted text went to standard
// output, the driver has checked the stream already.
int32_t finish_standard_output(int32_t status);

// ---------------------------------------------------------------------------
// Driver, block scanner and output buffer (morva.cpp)
// ---------------------------------------------------------------------------

// The whole conversion; "" stands for standard input or standard output.
// Returns the exit status, 0 or 1.
int32_t morva(const char *input_path, const char *output_path);

// Reads the next chunk of the input on fd into input_buffer: 8192 bytes,
// fewer only at the end of the input, the rest of the buffer zeroed.
// Returns the byte count (0 at the end) or -1 on an error. Every reader of
// Beta Code takes its chunks from here, so that all see the same chunks.
int32_t fill_chunk(int fd);

// Scans the rest of the chunk (size bytes from iptr). Returns 0, -1 at the
// end-of-text code, or -2 when a work change was requested.
int32_t process_beta(int32_t size);

// Each byte, as a signed 8-bit value, through output_utf.
void output_string(const char *text);
// Writes output_buffer to output_fd and empties it. Returns 0, or -1 after
// a failed write (reported, and write_failed set).
int32_t write_output_buffer();
// Writes count bytes of text to output_fd, whole. Returns 0, or -1 after a
// failed write (reported, and write_failed set).
int32_t write_output_text(const char *text, int32_t count);
// Writes the part of output_buffer that was converted before the current
// scan of the chunk (output_earlier bytes), so that a message printed now
// follows it, as it did when the buffer was written after every scan.
void write_earlier_output();

// Output that the driver keeps in output_buffer between scans: it writes
// the buffer once fewer bytes than this are left free.
inline constexpr int32_t OUTPUT_BATCH_ROOM = 65536;
// The same with --nfc and --nfd: the buffer is written once it holds more.
inline constexpr int32_t NORMAL_BATCH_SIZE = 65536;

// ---------------------------------------------------------------------------
// Normalised output (normalise.cpp)
// ---------------------------------------------------------------------------

// True when only the characters that the converter notes
// (note_unnormalised) need ICU: with --nfc, when it takes the tonos forms
// (nfc_from_tonos_forms), and with --nfd on the fast paths, whose other
// text the normaliser decomposes by a table (decomposed_forms.h); in both
// cases only when the -e and -Z texts, the only text from outside, are
// ASCII.
bool converter_notes_spans();
// Prepares the normaliser that opt_normal_form names. Returns 0, or 1 after
// reporting that it cannot be had.
int32_t start_normaliser();
// Notes that the character about to be appended at output position
// position (of the text of the next write_normalised) may change under
// normalisation, or change what comes before it: a combining mark.
// Nothing unless converter_notes_spans().
void note_unnormalised(int32_t position);
// The same for a character whose code point may or may not be such a
// character: ICU decides.
void note_if_unnormalised(int32_t position, int32_t code_point);
// Writes count bytes of converted text to the output in the normal form of
// opt_normal_form. The text after its last normalisation boundary is held
// back, since what follows may change it. Returns 0, or -1 after a failed
// write (reported, and write_failed set).
int32_t write_normalised(const char *text, int32_t count);
// Writes the text held back, normalised: at the end of every output file.
// Returns 0, or -1 after a failed write.
int32_t flush_normalised();
// For a file opened again to append (a work that returns with -W), read
// and write on fd: cuts the file at the last normalisation boundary of its
// normalised text and holds the part after it back, so that it is
// normalised together with the appended text. A file that cannot be read
// there (not a regular file), or whose last 64 KiB hold no boundary, stays
// as it is. Returns 0, or -1 after a failed truncation (reported, and
// write_failed set).
int32_t take_back_normalised_tail(int fd);

// ---------------------------------------------------------------------------
// UTF-8 encoder (inline here; output_string is in output.cpp)
// ---------------------------------------------------------------------------

// The UTF-8 form of a code point: its bytes (unused ones 0) and how many
// there are. 0 and values above 0x10FFFF have none; a negative value is its
// low byte, which lets UTF-8 text of -e and -Z pass through unchanged.
// Usable at compile time, so that tables can hold the forms of fixed
// characters.
struct utf8_form {
    std::array<char, UTF8_MAX> bytes;
    int32_t length;
};

constexpr utf8_form utf8_form_of(int32_t cp)
{
    if (cp == 0 || cp > 0x10FFFF)
        return {{0, 0, 0, 0}, 0};
    if (cp < 0x80)
        return {{static_cast<char>(cp & 0xFF), 0, 0, 0}, 1};
    if (cp < 0x800)
        return {{static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F)), 0, 0}, 2};
    if (cp < 0x10000)
        return {{static_cast<char>(0xE0 | (cp >> 12)), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
                 static_cast<char>(0x80 | (cp & 0x3F)), 0},
                3};
    return {{static_cast<char>(0xF0 | (cp >> 18)), static_cast<char>(0x80 | ((cp >> 12) & 0x3F)),
             static_cast<char>(0x80 | ((cp >> 6) & 0x3F)), static_cast<char>(0x80 | (cp & 0x3F))},
            4};
}

static_assert(utf8_form_of(0x7F).length == 1 && utf8_form_of(0x80).length == 2);
static_assert(utf8_form_of(0x7FF).length == 2 && utf8_form_of(0x800).length == 3);
static_assert(utf8_form_of(0xFFFF).length == 3 && utf8_form_of(0x10000).length == 4);
static_assert(utf8_form_of(0x10FFFF).length == 4 && utf8_form_of(0x110000).length == 0);
static_assert(utf8_form_of(-61).length == 1 && utf8_form_of(-61).bytes[0] == static_cast<char>(0xC3));

// Copies a UTF-8 form into output_buffer at position out, which must leave
// room for UTF8_MAX bytes, and returns the position after it. All four
// bytes are copied whatever the length; only length of them count.
inline int32_t put_utf8(int32_t out, const utf8_form &form)
{
    std::memcpy(output_buffer + out, form.bytes.data(), UTF8_MAX);
    return out + form.length;
}

// Appends a UTF-8 form to output_buffer, writing the buffer out first when
// a 4-byte form might not fit.
inline void append_utf8(const utf8_form &form)
{
    if (optr > OUTPUT_SIZE - UTF8_MAX)
        write_output_buffer();
    optr = put_utf8(optr, form);
}

// output_utf of a character whose form is already known.
inline void output_form(const utf8_form &form)
{
    append_utf8(form);
    if (quasi_bracket_code != 0) {
        note_unnormalised(optr);
        append_utf8(utf8_form_of(quasi_bracket_code));
    }
}

// Appends a code point in UTF-8 to output_buffer, then the overlay mark
// while an overlay is open. Writes the buffer out when it is full.
inline void output_utf(int32_t code_point)
{
    output_form(utf8_form_of(code_point));
}

// The same encoder without the overlay step.
inline void output_utf2(int32_t code_point)
{
    append_utf8(utf8_form_of(code_point));
}

// ---------------------------------------------------------------------------
// Text translator (translator/rules.cpp; its decisions in translator/rules.h)
// ---------------------------------------------------------------------------

// Translates a text run starting at iptr, at most size bytes, up to the next
// byte of 0x80 or above (left unread). With the fast paths, the ordinary
// line codes inside the run may be taken too, as the block scanner would
// take them (see text_paths).
void beta_code(int32_t size);
// The decimal number at iptr: its value, 0 with no digit, -1 when incomplete.
int32_t getnum();
// Medial or final sigma, from the bytes at pos.
int32_t which_sigma(int32_t pos);

// ---------------------------------------------------------------------------
// Diacritics (diacritics.cpp; the vowel tables are in vowel_tables.h)
// ---------------------------------------------------------------------------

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

// ---------------------------------------------------------------------------
// Escape codes (escape_codes.cpp; the symbols are in symbol_tables.h)
// ---------------------------------------------------------------------------

// One code character ch and the number n after it.
void handle_escape_codes(int32_t ch, int32_t n);
// The quotation toggle of "\"" is in quotation.h.

// ---------------------------------------------------------------------------
// ID-code decoder (id_code.cpp)
// ---------------------------------------------------------------------------

// Decodes the ID-code run at iptr, at most size bytes. Returns 0, -1 at the
// end-of-text code, -2 at a new work citation with -W. A code cut by the
// chunk end is held in id_pending; the block scanner calls id_code again at
// the start of the next chunk (whatever the byte there), which completes it.
int32_t id_code(int32_t size);

// Output position above which the decoder leaves a lead byte unread.
inline constexpr int32_t ID_OUTPUT_FULL = 0xFFFFE;

// The single-byte code of nearly every line: command 0 at level z.
inline constexpr int32_t LEAD_NEXT_LINE = 0x80;

// ---------------------------------------------------------------------------
// Line-start citation prefixes (citation.cpp)
// ---------------------------------------------------------------------------

// The work header, through output_string.
void output_work_header();
// The citation prefix that the options choose, as a zero-terminated text
// (valid until the next call).
const char *citation_prefix();
// The same prefix written into output_buffer at optr, which moves on; the
// buffer must have room for OUTBUF_SIZE bytes there. The -v..-z form goes
// straight into the buffer.
void append_citation_prefix();
// True when the prefix is the -v..-z form with level z, and no -e: it then
// ends in the number and text of z and a tab.
bool prefix_ends_in_level_z();
// Expands a custom citation format into outbuf and returns outbuf.
const char *resolve_cite_format(const char *format);
