// Normalised output (--nfc, --nfd): the converted text on its way to the
// output, in Unicode's normal form C or D by ICU's Normalizer2, streamed in
// bounded memory. Each piece of text is cut at its last normalisation
// boundary (before a character that never interacts with what precedes
// it); the part before is normalised and written, the part after is held
// back until the next piece or the end of the output file. Normalising the
// parts one by one then gives the bytes of normalising the whole text.
//
// With --nfc on the fast paths the converter writes NFC itself (the tonos
// forms, see uses_tonos_forms), except for the characters whose places it
// notes here (note_unnormalised): combining marks and symbols that NFC
// may change or that may change what comes before them. Only the span
// around each such character, from the boundary before it to the
// boundary after it, goes through ICU; the text between the spans is in
// NFC already and is written as it is. With --nfd the same: the converter
// writes the vowels and capitals decomposed (nfd_from_decomposed_forms),
// and only the spans of its notes go through ICU. Under -V, which keeps the
// plain forms, the text between the spans is decomposed here by the table
// of decomposed_forms.h, built from the vowel tables.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include "decomposed_forms.h"
#include "line_records.h"
#include "normalise.h"
#include "output_file.h"
#include "state.h"
#include "translator/kernels/kernels.h"

namespace {

// ICU's normaliser of the form asked for: an object of ICU's own that
// never changes, looked up again by every start_normaliser.
const icu::Normalizer2 *normaliser;

int32_t write_normalised_bytes()
{
    const int32_t count = normalised_length;
    normalised_length = 0;
    return write_failed ? -1 : write_output_text(normalised, count);
}

// Text in normal form already that is not written yet: a run of the piece
// that write_normalised is writing, after the normalised bytes before it.
// The text in normal form that follows it in the piece lengthens it, so
// that the text on both sides of a span that needs no change goes out in
// one write; anything else that comes writes it first (write_pending), and
// so does write_normalised before it returns, as the piece is the
// caller's only during the call.
const char *pending_text = nullptr;
int32_t pending_count = 0;

// Writes the normalised bytes and then the pending text.
int32_t write_pending()
{
    if (pending_count == 0)
        return write_failed ? -1 : 0;
    const char *text = pending_text;
    const int32_t count = pending_count;
    pending_count = 0;
    if (write_normalised_bytes() < 0)
        return -1;
    return write_output_text(text, count);
}

// Before normalised bytes join the batch: the pending text goes into it
// after the bytes already there when it fits, which costs less than the
// two writes it would take otherwise (with --nfc, where ICU changes most
// of the spans it is given, there is pending text before nearly every
// one); else both are written.
void take_pending_into_batch()
{
    if (pending_count > NORMALISED_BATCH_SIZE - normalised_length) {
        write_pending();
        return;
    }
    std::memcpy(normalised + normalised_length, pending_text, static_cast<size_t>(pending_count));
    normalised_length += pending_count;
    pending_count = 0;
}

// Where ICU puts the normalised text: into normalised, written out as it
// fills. After a failed write the rest is dropped.
class OutputSink : public icu::ByteSink {
public:
    void Append(const char *bytes, int32_t n) override
    {
        if (pending_count > 0)
            take_pending_into_batch();
        while (n > 0 && !write_failed) {
            const int32_t take = std::min(n, NORMALISED_BATCH_SIZE - normalised_length);
            std::memcpy(normalised + normalised_length, bytes, static_cast<size_t>(take));
            normalised_length += take;
            bytes += take;
            n -= take;
            if (normalised_length == NORMALISED_BATCH_SIZE)
                write_normalised_bytes();
        }
    }
};

// Normalises count bytes of text into the output. Returns 0, or -1 after a
// failure (reported, and write_failed set).
int32_t normalise_into_output(const char *text, int32_t count)
{
    if (count == 0)
        return 0;
    OutputSink sink;
    UErrorCode code = U_ZERO_ERROR;
    normaliser->normalizeUTF8(0, icu::StringPiece(text, count), sink, nullptr, code);
    if (U_FAILURE(code)) {
        std::fprintf(error_stream, "\nmorva: output normalisation: %s\n", u_errorName(code));
        write_failed = 1;
    }
    return write_failed ? -1 : 0;
}

// True when c is a well-formed character (not the negative value of a
// sequence that is not) with a boundary before it.
bool boundary_before(UChar32 c)
{
    return c >= 0 && normaliser->hasBoundaryBefore(c);
}

// ICU's UTF-8 decoding macro narrows int values inside its expansion.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wconversion"

// The position of the first character of text that has a boundary before
// it, or count when none has. A byte sequence that is not well-formed
// UTF-8 (bytes of -e and -Z texts, or a character cut by the end of the
// piece) is never taken for one, so a cut never splits a character.
int32_t first_boundary(const char *text, int32_t count)
{
    int32_t at = 0;
    while (at < count) {
        const int32_t start = at;
        UChar32 c;
        U8_NEXT(text, at, count, c);
        if (boundary_before(c))
            return start;
    }
    return count;
}

// The position of the last character of text that has a boundary before
// it, or 0 when none has.
int32_t last_boundary(const char *text, int32_t count)
{
    int32_t end = count;
    while (end > 0) {
        // The character that ends at end: back over up to three
        // continuation bytes to its lead byte, then decoded forwards.
        int32_t start = end - 1;
        while (start > 0 && end - start < U8_MAX_LENGTH && U8_IS_TRAIL(static_cast<uint8_t>(text[start])))
            start--;
        int32_t after = start;
        UChar32 c;
        U8_NEXT(text, after, count, c);
        if (after != end) {
            end--; // a stray byte, one on its own
            continue;
        }
        if (boundary_before(c))
            return start;
        end = start;
    }
    return 0;
}

#pragma GCC diagnostic pop

// Adds text to the part held back; when it would not fit, what is held is
// normalised first, and a part longer than the whole store goes straight
// to the output.
int32_t hold(const char *text, int32_t count)
{
    if (count > NORMAL_HELD_SIZE - normal_held_length) {
        const int32_t earlier = normal_held_length;
        normal_held_length = 0;
        if (normalise_into_output(normal_held, earlier) < 0)
            return -1;
        if (count > NORMAL_HELD_SIZE)
            return normalise_into_output(text, count);
    }
    std::memcpy(normal_held + normal_held_length, text, static_cast<size_t>(count));
    normal_held_length += count;
    return 0;
}

// Text in normal form already that is at least this long is written from
// where it is, after the normalised bytes before it; shorter text is
// copied after them, unless it follows the pending text in the piece.
constexpr int32_t DIRECT_WRITE_MIN = 4096;

// Appends text that is in normal form already, as it is.
int32_t copy_into_output(const char *text, int32_t count)
{
    if (pending_count > 0 && text == pending_text + pending_count) {
        pending_count += count;
        return 0;
    }
    if (write_pending() < 0)
        return -1;
    if (count >= DIRECT_WRITE_MIN) {
        pending_text = text;
        pending_count = count;
        return 0;
    }
    OutputSink sink;
    sink.Append(text, count);
    return write_failed ? -1 : 0;
}

// The NFD form of the character at at when it lies in the Greek blocks
// (whole, before count), else nullptr.
const decomposed_form *decomposition_at(const unsigned char *text, int32_t at, int32_t count)
{
    // A lead byte without its continuation bytes (a citation text can end
    // in any byte) is no character: copied as it is, as ICU does.
    const unsigned char lead = text[at];
    if ((lead == 0xCE || lead == 0xCF) && at + 1 < count && U8_IS_TRAIL(text[at + 1]))
        return &greek_decomposed.greek[static_cast<size_t>(((lead & 1) << 6) | (text[at + 1] & 0x3F))];
    if (lead == 0xE1 && at + 2 < count && (text[at + 1] & 0xFC) == 0xBC && U8_IS_TRAIL(text[at + 2]))
        return &greek_decomposed.extended[static_cast<size_t>(((text[at + 1] & 3) << 6) | (text[at + 2] & 0x3F))];
    return nullptr;
}

// Writes text that the converter did not note in NFD: the characters of
// the Greek blocks through the table of their NFD forms, everything else
// (in NFD already) as it is. Each NFD form starts with a letter, which
// nothing before it reorders or composes with, so the forms need no
// further look. The NFD window kernel in use (kernels.h) takes what it
// can; the loop below the rest, and all of it when there is none.
int32_t decompose_into_output(const char *text, int32_t count)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(text);
    const nfd_window_kernel decompose_kernel = nfd_window_kernel_in_use();
    if (write_pending() < 0)
        return -1;
    int32_t at = 0;
    while (at < count) {
        if (normalised_length > NORMALISED_BATCH_SIZE - DECOMPOSED_MAX && write_normalised_bytes() < 0)
            return -1;
        // Local positions: stores through a char pointer would otherwise
        // make the compiler reload the global count after each one.
        char *out = normalised + normalised_length;
        if (decompose_kernel != nullptr) {
            const nfd_cursor taken = decompose_kernel(bytes + at, bytes + count, out, normalised + NORMALISED_BATCH_SIZE);
            at = static_cast<int32_t>(taken.p - bytes);
            out = taken.out;
        }
        const char *const room_end = normalised + NORMALISED_BATCH_SIZE - DECOMPOSED_MAX;
        while (at < count && out <= room_end) {
            if (bytes[at] < 0x80) {
                // ASCII, eight bytes at a time where they all are.
                uint64_t word;
                if (at + 8 <= count && out + 8 <= room_end
                    && (std::memcpy(&word, text + at, 8), (word & 0x8080808080808080ULL) == 0)) {
                    std::memcpy(out, &word, 8);
                    out += 8;
                    at += 8;
                } else {
                    *out++ = text[at++];
                }
                continue;
            }
            const decomposed_form *form = decomposition_at(bytes, at, count);
            if (form == nullptr) {
                *out++ = text[at++];
                continue;
            }
            std::memcpy(out, form->bytes.data(), DECOMPOSED_MAX);
            out += form->length;
            at += bytes[at] == 0xE1 ? 3 : 2;
        }
        normalised_length = static_cast<int32_t>(out - normalised);
    }
    return write_failed ? -1 : 0;
}

// Writes text that the converter did not note: in the normal form already
// when the converter writes its forms, else (NFD under -V) through the
// table.
int32_t write_unnoted(const char *text, int32_t count)
{
    if (opt_normal_form == NORMAL_NFD && !nfd_from_decomposed_forms())
        return decompose_into_output(text, count);
    return copy_into_output(text, count);
}

// Normalises a span between two boundaries: one that is in normal form
// already (most are) is copied.
int32_t normalise_span(const char *text, int32_t count)
{
    UErrorCode code = U_ZERO_ERROR;
    const bool normal = normaliser->isNormalizedUTF8(icu::StringPiece(text, count), code);
    if (U_SUCCESS(code) && normal)
        return copy_into_output(text, count);
    return normalise_into_output(text, count);
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wconversion"

// The position after the character (or stray byte) at at.
int32_t next_character(const char *text, int32_t at, int32_t count)
{
    UChar32 c;
    U8_NEXT(text, at, count, c);
    (void)c;
    return at;
}

#pragma GCC diagnostic pop

// Where the span of the noted character at mark begins: at the last
// boundary at or before it, and never before from, a boundary itself.
int32_t span_start(const char *text, int32_t from, int32_t mark, int32_t count)
{
    return from + last_boundary(text + from, next_character(text, mark, count) - from);
}

// Where the span of the noted character at mark ends: at the first
// boundary after it, or at count.
int32_t span_end(const char *text, int32_t mark, int32_t count)
{
    const int32_t after = next_character(text, mark, count);
    return after + first_boundary(text + after, count - after);
}

// Normalises what is held back together with the piece up to its first
// boundary. Returns the position of that boundary (count when the piece
// has none: all of it is then held), or -1 after a failure.
int32_t join_held(const char *text, int32_t count)
{
    if (normal_held_length == 0)
        return 0;
    const int32_t first = first_boundary(text, count);
    if (hold(text, first) < 0)
        return -1;
    if (first == count)
        return count;
    // What is held ends at a boundary now: it normalises on its own.
    const int32_t earlier = normal_held_length;
    normal_held_length = 0;
    return normalise_into_output(normal_held, earlier) < 0 ? -1 : first;
}

// Writes text from from (a boundary) on, taking the marks below until: the
// text between their spans as it is, each span normalised alone. A span
// that reaches the end of the piece is held back. Returns the position up
// to which the text is taken, or -1 after a failure.
int32_t write_marked_spans(const char *text, int32_t from, int32_t until, int32_t count)
{
    for (int32_t i = 0; i < normal_mark_count && normal_marks[i] < until; i++) {
        if (normal_marks[i] < from)
            continue; // inside the span of an earlier mark
        const int32_t start = span_start(text, from, normal_marks[i], count);
        const int32_t end = span_end(text, normal_marks[i], count);
        if (write_unnoted(text + from, start - from) < 0)
            return -1;
        if (end == count)
            return hold(text + start, count - start) < 0 ? -1 : count;
        if (normalise_span(text + start, end - start) < 0)
            return -1;
        from = end;
    }
    return from;
}

// The end of a piece from from (a boundary) on, when no character of it
// needs normalising: written as it is but for the last character, which
// is held back, since a mark at the start of the next piece reaches back
// to it.
int32_t write_unmarked_end(const char *text, int32_t from, int32_t count)
{
    const int32_t last = from + last_boundary(text + from, count - from);
    if (write_unnoted(text + from, last - from) < 0)
        return -1;
    return hold(text + last, count - last);
}

// The end of a piece from from (a boundary) on, when every character from
// marked on may need normalising: from the boundary before marked to the
// last boundary of the piece normalised, the rest held back.
int32_t write_marked_end(const char *text, int32_t from, int32_t marked, int32_t count)
{
    const int32_t start = span_start(text, from, marked, count);
    const int32_t last = start + last_boundary(text + start, count - start);
    if (write_unnoted(text + from, start - from) < 0 || normalise_into_output(text + start, last - start) < 0)
        return -1;
    return hold(text + last, count - last);
}

// Drops the marks of the count bytes just written and moves the others to
// their places in the text after them.
void consume_marks(int32_t count)
{
    int32_t kept = 0;
    for (int32_t i = 0; i < normal_mark_count; i++)
        if (normal_marks[i] >= count)
            normal_marks[kept++] = normal_marks[i] - count;
    normal_mark_count = kept;
    if (normal_marked_from != NORMAL_NO_POSITION)
        normal_marked_from = normal_marked_from >= count ? normal_marked_from - count : NORMAL_NO_POSITION;
}

// True when the character c is in the normal form on its own and nothing
// before it can change it or be changed by it: a boundary before it
// (combining class 0, and it does not combine with the character before),
// and its own normal form.
bool stays_normalised(int32_t c)
{
    UErrorCode code = U_ZERO_ERROR;
    return c >= 0 && normaliser->hasBoundaryBefore(c)
        && normaliser->isNormalized(icu::UnicodeString(static_cast<UChar32>(c)), code) && U_SUCCESS(code);
}

bool is_ascii(const char *text)
{
    for (const char *c = text; *c != '\0'; c++)
        if (static_cast<unsigned char>(*c) >= 0x80)
            return false;
    return true;
}

} // namespace

bool converter_notes_spans()
{
    const bool nfd = opt_normal_form == NORMAL_NFD && fast_paths;
    return (nfc_from_tonos_forms() || nfd) && is_ascii(cformat) && is_ascii(ecite);
}

int32_t start_normaliser()
{
    UErrorCode code = U_ZERO_ERROR;
    normaliser = opt_normal_form == NORMAL_NFD ? icu::Normalizer2::getNFDInstance(code)
                                               : icu::Normalizer2::getNFCInstance(code);
    normal_held_length = 0;
    normalised_length = 0;
    pending_count = 0;
    normal_mark_count = 0;
    normal_marked_from = NORMAL_NO_POSITION;
    normal_notes_only = converter_notes_spans() ? 1 : 0;
    if (U_FAILURE(code)) {
        std::fprintf(error_stream, "\nmorva: output normalisation: %s\n", u_errorName(code));
        return 1;
    }
    return 0;
}

void note_unnormalised(int32_t position)
{
    if (!normal_notes_only)
        return;
    // A line record is normalised whole when it closes: the note says
    // only that the open one needs it.
    if (record_sink != nullptr) {
        record_noted = 1;
        return;
    }
    // The next piece begins after what was written out already.
    position -= output_written;
    if (position >= normal_marked_from)
        return;
    if (normal_mark_count > 0 && position <= normal_marks[normal_mark_count - 1]) {
        // Never seen, as the output only grows between pieces; a place
        // before the last mark makes the rest count as marked.
        if (position < normal_marks[normal_mark_count - 1])
            normal_marked_from = position;
        return;
    }
    if (normal_mark_count == NORMAL_MARKS_MAX) {
        normal_marked_from = position;
        return;
    }
    normal_marks[normal_mark_count++] = position;
}

void note_if_unnormalised(int32_t position, int32_t code_point)
{
    if (normal_notes_only && !stays_normalised(code_point))
        note_unnormalised(position);
}

int32_t write_normalised(const char *text, int32_t count)
{
    const int32_t marked = normal_notes_only ? normal_marked_from : 0;
    int32_t from = join_held(text, count);
    if (from >= 0 && from < count)
        from = write_marked_spans(text, from, std::min(marked, count), count);
    if (from >= 0 && from < count) {
        const int32_t end = marked < count ? write_marked_end(text, from, std::max(marked, from), count)
                                           : write_unmarked_end(text, from, count);
        if (end < 0)
            from = -1;
    }
    consume_marks(count);
    if (from >= 0 && write_pending() < 0)
        from = -1;
    pending_count = 0;
    return from < 0 ? -1 : write_normalised_bytes();
}

namespace {

// Reads count bytes at offset of fd into to, whole. Returns 0, or -1.
int32_t read_at(int fd, char *to, int32_t count, off_t offset)
{
    int32_t done = 0;
    while (done < count) {
        const ssize_t got = pread(fd, to + done, static_cast<size_t>(count - done), offset + done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return -1;
        done += static_cast<int32_t>(got);
    }
    return 0;
}

} // namespace

int32_t take_back_normalised_tail(int fd)
{
    struct stat st;
    if (normal_held_length != 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0)
        return 0;
    // The file ends in normalised text; what follows its last boundary is
    // read back and normalised again with the appended text.
    const int32_t window = static_cast<int32_t>(std::min<off_t>(st.st_size, NORMAL_HELD_SIZE));
    const off_t window_start = st.st_size - window;
    if (read_at(fd, normal_held, window, window_start) != 0)
        return 0;
    const int32_t last = last_boundary(normal_held, window);
    // A window without a boundary (all marks) cannot be cut safely: the
    // file stays as it is.
    if (last == 0 && window_start > 0)
        return 0;
    if (ftruncate(fd, window_start + last) != 0) {
        report_system_error("\nmorva: output file truncate");
        write_failed = 1;
        return -1;
    }
    std::memmove(normal_held, normal_held + last, static_cast<size_t>(window - last));
    normal_held_length = window - last;
    return 0;
}

int32_t flush_normalised()
{
    const int32_t count = normal_held_length;
    normal_held_length = 0;
    if (normalise_into_output(normal_held, count) < 0)
        return -1;
    return write_normalised_bytes();
}

namespace {

// Where ICU puts the normalised text of normalise_record_text: straight to the
// caller's function.
class AppendSink : public icu::ByteSink {
public:
    AppendSink(void (*append)(void *, const char *, int32_t), void *context) : append_(append), context_(context) {}
    void Append(const char *bytes, int32_t n) override { append_(context_, bytes, n); }

private:
    void (*append_)(void *, const char *, int32_t);
    void *context_;
};

} // namespace

bool record_text_is_normal()
{
    return open_record_is_normal();
}

int32_t normalise_record_text(const char *text, int32_t count, void (*append)(void *, const char *, int32_t),
                              void *context)
{
    if (count == 0 || record_text_is_normal()) {
        append(context, text, count);
        return 0;
    }
    if (normaliser == nullptr && start_normaliser() != 0)
        return -1;
    // Many records are in the normal form already (most noted characters
    // are, and so is Roman text without marks): ICU's quick check finds
    // that without making a copy.
    UErrorCode code = U_ZERO_ERROR;
    if (normaliser->isNormalizedUTF8(icu::StringPiece(text, count), code) && U_SUCCESS(code)) {
        append(context, text, count);
        return 0;
    }
    code = U_ZERO_ERROR;
    AppendSink sink(append, context);
    normaliser->normalizeUTF8(0, icu::StringPiece(text, count), sink, nullptr, code);
    if (U_FAILURE(code)) {
        std::fprintf(error_stream, "\nmorva: output normalisation: %s\n", u_errorName(code));
        return -1;
    }
    return 0;
}
