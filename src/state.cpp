// Every process-wide variable of the converter, one a line, with its meaning
// and range, and reset_state(), which restores them all.
#include <cstring>

#include "state.h"
#include "translator/kernels/kernels.h"
#include "version.h"

// --- Chunk and output buffer -----------------------------------------------
unsigned char read_ahead[READ_AHEAD_SIZE]; // input read but not yet in a chunk
int32_t read_ahead_start;                  // next byte of read_ahead for the chunk
int32_t read_ahead_end;                    // end of the bytes read into read_ahead
unsigned char input_buffer[INPUT_SIZE]; // the current chunk; zero past the chunk end
input_bytes *input_source;              // the input in memory, read instead of the descriptor; nullptr: none
int32_t iptr;                           // next unread byte of input_buffer, 0 at each chunk
char output_buffer[OUTPUT_SIZE];        // converted UTF-8 bytes not yet written
int32_t optr;                           // bytes used in output_buffer, 0..OUTPUT_SIZE
int32_t start_new_line;                 // 1: the next text byte opens an output line

// --- Destination of output_buffer ------------------------------------------
int32_t output_fd = -1;   // descriptor the buffer is written to; -1 before the driver opens one
int32_t output_earlier;   // bytes at the front of output_buffer converted before the current scan
int32_t output_written;   // bytes at the front of output_buffer written out already, 0..output_earlier
int32_t output_is_stdout; // 1 when output_fd is standard output
int32_t write_failed;     // 1 after a write of converted text failed
const output_text_sink *output_sink; // takes the text instead of output_fd (output_file.h); nullptr: the descriptor
std::FILE *message_stream = stdout; // traces, progress and usage lines
std::FILE *error_stream = stderr;   // reports of failures

// --- Text translation ------------------------------------------------------
int32_t fast_paths = 1;                     // 1: whole runs of text and line codes at once; 0: byte by byte (the tests compare)
text_path_choice text_paths;               // the run's choice of paths (see morva.h)
int32_t text_kernel_choice = -1;           // the window kernel in use (a text_kernel), -1 before the first run; kept by reset_state
int32_t text_kernel_named;                 // 1 when MORVA_KERNEL or the test hook chose it; kept by reset_state
int64_t line_starts;                        // line starts opened in the run
int32_t betastate = GREEK;                  // GREEK (1) or ROMAN (2)
int32_t accents;                            // diacritic bit set 0..31, 32..34 after the -U remap
int32_t quasi_bracket_code;                 // combining mark of the open overlay, 0 for none
int32_t quotation_open[QUOTATION_NUMBERS];  // per quotation number: 1 open, 0 closed

// --- Citation table and ID-code decoder ------------------------------------
char citation[CITATION_LEVELS][CITATION_WIDTH];      // level texts, zero-terminated
int32_t icitation[CITATION_LEVELS];                  // level numbers
char previous_bcit[CITATION_LEVELS][CITATION_WIDTH]; // row 1: the last work citation
int32_t book_change;                                 // 1: a work citation was set since the last line start
int32_t id_level;                                    // level (row 0..51) of the current ID code
int32_t id_command;                                  // command 0..15 of the current ID code
int32_t id_char;                                     // position in the text operand being read
unsigned char id_pending[ID_CODE_MAX];               // bytes of an ID code cut by the chunk end
int32_t id_pending_count;                            // bytes held in id_pending, 0 for none

int32_t addressed_levels;                            // bit per level v..z addressed since a work citation

// --- Line records ----------------------------------------------------------
const line_record_sink *record_sink; // where line records go; nullptr: none wanted
int32_t record_phase;                // RECORD_NONE, RECORD_LINE_START or RECORD_OPEN
int32_t record_text_from;            // output_buffer position of the open record's text not yet passed on
int32_t record_title_code;           // 1: the current line holds the title code "{1"
int32_t record_hyphen_joined;        // 1: -N dropped a hyphen at the end of the current line
int32_t record_noted;                // 1: the converter noted a character of the open record's text (note_unnormalised)
int32_t record_citation_kept;        // 1: only next-line steps moved the table since the open record's citation

// --- Per-work files of this run --------------------------------------------
char work_files[WORK_FILES_MAX][WORK_NAME_SIZE]; // names of the per-work files this run opened
int32_t work_files_count;                        // entries used in work_files

// --- Line-start citation prefixes ------------------------------------------
int32_t prev_cit_w;       // number of level w last printed by -X
int32_t prev_cit_x;       // number of level x last printed by -X or -Y
int32_t prev_cit_y;       // number of level y last printed by -Y
char outbuf[OUTBUF_SIZE]; // result of citation_prefix and resolve_cite_format

// --- Normalised output (--nfc, --nfd) -------------------------------------
char normal_held[NORMAL_HELD_SIZE];     // converted text after the last normalisation boundary
int32_t normal_held_length;             // bytes used in normal_held
char normalised[NORMALISED_BATCH_SIZE]; // normalised bytes not yet written
int32_t normalised_length;              // bytes used in normalised
int32_t normal_marks[NORMAL_MARKS_MAX]; // places noted by note_unnormalised, ascending
int32_t normal_mark_count;              // entries used in normal_marks
int32_t normal_marked_from = NORMAL_NO_POSITION; // from here on all counts as noted
int32_t normal_notes_only;              // 1: only noted spans go through ICU (converter_notes_spans)

// --- Option flags ----------------------------------------------------------
int32_t opt_blank;
int32_t opt_debug_cit;
int32_t opt_nospace;
int32_t opt_debug_special;
int32_t opt_debug_bracket;
int32_t opt_U370;
int32_t opt_verbose;
int32_t opt_multiple;
int32_t opt_ebook_cit_x;
int32_t opt_ebook_cit_y;
int32_t opt_cprefix;
int32_t opt_cit_id;
int32_t opt_ecit_blank;
int32_t opt_page;
int32_t opt_roman;
int32_t opt_vcit;
int32_t opt_wcit;
int32_t opt_xcit;
int32_t opt_ycit;
int32_t opt_zcit;
int32_t opt_normal_form = NORMAL_NONE;
int32_t opt_lower_case; // --lower-case: lower-case letters in Greek text read as upper-case ones
char cformat[PARAMETER_SIZE]; // parameter of -Z
char ecite[PARAMETER_SIZE];   // parameter of -e
const char prog_version[] = MORVA_VERSION;

void reset_state()
{
    read_ahead_start = 0;
    read_ahead_end = 0;
    std::memset(input_buffer, 0, sizeof input_buffer);
    input_source = nullptr;
    iptr = 0;
    optr = 0;
    start_new_line = 0;

    output_fd = -1;
    output_earlier = 0;
    output_written = 0;
    output_is_stdout = 0;
    write_failed = 0;
    output_sink = nullptr;
    message_stream = stdout;
    error_stream = stderr;

    fast_paths = 1;
    text_paths = text_path_choice{};
    line_starts = 0;
    betastate = GREEK;
    accents = 0;
    quasi_bracket_code = 0;
    std::memset(quotation_open, 0, sizeof quotation_open);

    std::memset(citation, 0, sizeof citation);
    std::memset(icitation, 0, sizeof icitation);
    std::memset(previous_bcit, 0, sizeof previous_bcit);
    book_change = 0;
    id_level = 0;
    id_command = 0;
    id_char = 0;
    id_pending_count = 0;
    addressed_levels = 0;

    record_sink = nullptr;
    record_phase = RECORD_NONE;
    record_text_from = 0;
    record_title_code = 0;
    record_hyphen_joined = 0;
    record_citation_kept = 0;
    record_noted = 0;

    work_files_count = 0;

    prev_cit_w = 0;
    prev_cit_x = 0;
    prev_cit_y = 0;
    outbuf[0] = '\0';

    normal_held_length = 0;
    normalised_length = 0;
    normal_mark_count = 0;
    normal_marked_from = NORMAL_NO_POSITION;
    normal_notes_only = 0;

    opt_blank = opt_debug_cit = opt_nospace = opt_debug_special = 0;
    opt_debug_bracket = opt_U370 = opt_verbose = opt_multiple = 0;
    opt_ebook_cit_x = opt_ebook_cit_y = opt_cprefix = opt_cit_id = 0;
    opt_ecit_blank = opt_page = opt_roman = 0;
    opt_vcit = opt_wcit = opt_xcit = opt_ycit = opt_zcit = 0;
    opt_normal_form = NORMAL_NONE;
    opt_lower_case = 0;
    cformat[0] = '\0';
    ecite[0] = '\0';
}
