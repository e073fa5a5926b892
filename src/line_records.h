// Line records: every output line of a conversion, with the citation that
// the ID decoder holds when the line opens, whether it is a heading, and
// its text exactly as the converter writes it.
//
// The records come from the conversion itself. Every line start (open_line,
// line_start.cpp) closes the record before it and opens the next; the text
// of a record is cut out of output_buffer between the end of its line-start
// text (line feed, prefix, work header) and the start of the next line
// start, as the buffer is written out. While a sink is set every line
// start goes through open_line: the text loops take each as a line start
// with a prefix (open_line_at) and copy none (choose_text_paths), and
// nothing is written to the output descriptor: the sink receives the text.
//
// While an overlay is open, its mark follows the line feed of a line start:
// the record's text begins with that mark (the marks after the bytes of a
// prefix belong to the prefix).
//
// The options read as for any conversion, with three differences: the
// record texts are in the converter's own forms (with --nfc and --nfd
// those of the normalised text path, NFC or NFD but for the characters it
// notes; normalise_record_text gives the form of --nfc or --nfd), -W is ignored
// (the work is in each record's citation), and the line-start texts are
// not part of any record.
#pragma once

#include <cstdint>

// Levels v, w, x, y and z: the levels below the work, outermost first.
inline constexpr int32_t LINE_LEVELS = 5;

// Every text of a line's citation is a row of this many bytes, its
// characters ended by a NUL within it: a reader may compare or copy the
// row whole (the bytes after the NUL are of no meaning).
inline constexpr int32_t LINE_TEXT_WIDTH = 32;

// The citation of a line, read from the citation table when the line opens.
// The texts point into the table: valid during the sink's open call only.
struct line_citation {
    const char *author;            // level a text ("0012")
    const char *work;              // level b text ("001")
    int32_t number[LINE_LEVELS];   // numbers of v, w, x, y, z
    const char *text[LINE_LEVELS]; // texts of v, w, x, y, z ("" or "t", "a", ...)
    // How many of the innermost levels the work uses, 1 to 5: from the
    // outermost of v..z that an ID code addressed since the last work or
    // author citation (or level n) down to z, which always counts.
    int32_t levels;
    // True when no ID code but next-line codes came since the line before
    // opened with a citation of the table: of this citation only level z's
    // number and text can differ from that line's (a reader that kept that
    // line's citation need look at nothing else).
    bool lowest_only;
};

// Where the records go. The calls of one record come in the order open,
// text (any number of pieces), close, which brings the rest of the text:
// the pieces and the rest joined make the record's text.
struct line_record_sink {
    // A line opens. after_line_start is false only for text that came
    // before the first line start of the input (no ID code before it),
    // whose citation is the empty table (numbers 0, texts empty).
    void (*open)(void *context, const line_citation &citation, bool after_line_start);
    // A piece of the line's text that leaves the output buffer before the
    // line ends (a line across a write-out of the buffer, an overlay mark
    // after the line feed): valid during the call only. May be nullptr
    // when the text is not wanted.
    void (*text)(void *context, const char *bytes, int32_t count);
    // The line ends. rest, rest_count: the text after the pieces given to
    // text, which is the whole text of most lines; the bytes stay in place
    // in the output buffer during the call, so a reader takes them there
    // without a copy. heading: the line holds the title code "{1".
    // hyphen_joined: with -N, the line ended in a hyphen that the
    // converter dropped to join the word with the next line's text.
    void (*close)(void *context, const char *rest, int32_t rest_count, bool heading, bool hyphen_joined);
    void *context;
    // At the usual line start of a text loop (turn_line_record): the open
    // record closes, with close's arguments, and the line's record opens
    // after the line start, with open's (after_line_start true), in one
    // call that does what close and then open do. May be nullptr: then
    // close and open are called.
    void (*turn)(void *context, const char *rest, int32_t rest_count, bool heading, bool hyphen_joined,
                 const line_citation &citation);
};

// The citation of the line that opens now, from the citation table.
line_citation current_line_citation();

// convert_to_records, which runs a whole conversion into records, is the
// driver's (driver.h).

// The hooks of the converter (no effect while no sink is set).
// At a line start, before its text is written: closes the open record.
void end_line_record();
// At a line start, after its text is written: opens the line's record.
void begin_line_record();
// At the line start that open_usual_record_line writes (line_start.h),
// with a record open: closes it, its text ending at end, and opens the
// line's record at from, in one step.
void turn_line_record(int32_t end, int32_t from);
// The bytes of output_buffer up to position end are being written out
// (they stay in place): the part of the open record's text among them
// goes to the sink.
void take_record_output(int32_t end);
// The output buffer was emptied of its count bytes, all taken already:
// the open record's text goes on from the front.
void record_output_emptied(int32_t count);
// At the end of the run: the last record closes.
void finish_line_records();

// The text of the record that closes now (called from the sink's close,
// with the whole of its text pieces), in the normal form of
// opt_normal_form (none: as it is), in pieces to append(context, bytes,
// count). With --nfc and --nfd on the fast paths (no -V) the converter
// writes the record in that form itself but for the characters it notes
// (normalise.h): only a record with such a note goes through ICU. Returns 0, or -1 after reporting that
// it could not be normalised.
int32_t normalise_record_text(const char *text, int32_t count, void (*append)(void *, const char *, int32_t),
                              void *context);
// True when the text of the record that closes now is in the normal form
// of opt_normal_form as the converter wrote it: normalise_record_text
// would give it as it is (called, like it, from the sink's close).
bool record_text_is_normal();
