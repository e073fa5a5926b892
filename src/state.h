// The converter's sizes and constants, and its process-wide state: every
// variable is defined in state.cpp, with its meaning and range, and
// reset_state() puts all of them back to their program-start values. A
// conversion in-process runs inside a conversion_session (session.h),
// which resets the state and keeps other threads out of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "translator/kernels/kernels.h"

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

// Output position above which the decoder leaves a lead byte unread.
inline constexpr int32_t ID_OUTPUT_FULL = 0xFFFFE;

// The single-byte code of nearly every line: command 0 at level z.
inline constexpr int32_t LEAD_NEXT_LINE = 0x80;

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
// Input bytes in memory that fill_chunk reads instead of its descriptor
// when input_source points at them (the library's conversions of a
// buffer): next is the first byte not yet read, left how many remain.
struct input_bytes {
    const unsigned char *next;
    size_t left;
};
extern input_bytes *input_source;
extern int32_t iptr;
extern char output_buffer[OUTPUT_SIZE];
extern int32_t optr;
extern int32_t start_new_line;

// Where output_buffer goes when it is written out (the driver sets these).
extern int32_t output_fd;
extern int32_t output_earlier;
extern int32_t output_written;
extern int32_t output_is_stdout;
extern int32_t write_failed;
struct output_text_sink;
extern const output_text_sink *output_sink;

// Where the converter's messages go: message_stream takes the trace,
// progress and usage lines (standard output in the program),
// error_stream the reports of failures (standard error). The library
// points both at a stream of its own for the length of a conversion.
extern std::FILE *message_stream;
extern std::FILE *error_stream;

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
    // The window kernels of the loops (translator/kernels/kernels.h),
    // nullptr where a loop runs none: looked up once, not at every entry.
    greek_window_kernel greek_windows;
    roman_window_kernel roman_windows;
};
extern text_path_choice text_paths;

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
extern int32_t record_noted;
// 1 while the citation table has moved only by next-line steps since the
// open record was given its citation (line_citation::lowest_only).
extern int32_t record_citation_kept;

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
// forms of the plain output. Line records take them too: their texts are
// then NFC but for the characters noted (record_noted). (The reference
// path and -V leave all of NFC to the normaliser.)
inline bool nfc_from_tonos_forms()
{
    return opt_normal_form == NORMAL_NFC && fast_paths && !opt_verbose;
}

// True when --nfd takes the converter's NFD forms: the vowels and capitals
// written decomposed (decomposed_forms.h), on the same terms as
// nfc_from_tonos_forms. Its text, line records' texts too, is then NFD
// but for the characters noted.
inline bool nfd_from_decomposed_forms()
{
    return opt_normal_form == NORMAL_NFD && fast_paths && !opt_verbose;
}

// True when the text of the line record that closes now is in the normal
// form of opt_normal_form as the converter wrote it: with --nfc and --nfd
// the converter writes that form itself but for the characters it notes,
// so a record without a note is in it already. Inline, for the records
// layer, which asks it of every record; record_text_is_normal
// (line_records.h) gives it to every other sink.
inline bool open_record_is_normal()
{
    const bool own_forms = nfc_from_tonos_forms() || nfd_from_decomposed_forms();
    return opt_normal_form == NORMAL_NONE || (normal_notes_only && own_forms && record_noted == 0);
}

// True when vowels take the tonos forms of the Greek and Coptic block where
// -U asks for them: with -U, and for --nfc (nfc_from_tonos_forms), since
// NFC turns every oxia form into its tonos form.
inline bool uses_tonos_forms()
{
    return opt_U370 || nfc_from_tonos_forms();
}
