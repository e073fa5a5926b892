// Normalised output (--nfc, --nfd): the converted text on its way to the
// output, in Unicode's normal form C or D by ICU's Normalizer2, streamed in
// bounded memory. Each piece of text is cut at its last normalisation
// boundary (before a character that never interacts with what precedes
// it); the part before is normalised and written, the part after is held
// back until the next piece or the end of the output file. Normalising the
// parts one by one then gives the bytes of normalising the whole text.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>
#include <unicode/utf8.h>

#include "line_records.h"
#include "morva.h"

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

// Where ICU puts the normalised text: into normalised, written out as it
// fills. After a failed write the rest is dropped.
class OutputSink : public icu::ByteSink {
public:
    void Append(const char *bytes, int32_t n) override
    {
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
        std::fprintf(stderr, "\nmorva: output normalisation: %s\n", u_errorName(code));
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

} // namespace

int32_t start_normaliser()
{
    UErrorCode code = U_ZERO_ERROR;
    normaliser = opt_normal_form == NORMAL_NFD ? icu::Normalizer2::getNFDInstance(code)
                                               : icu::Normalizer2::getNFCInstance(code);
    normal_held_length = 0;
    normalised_length = 0;
    if (U_FAILURE(code)) {
        std::fprintf(stderr, "\nmorva: output normalisation: %s\n", u_errorName(code));
        return 1;
    }
    return 0;
}

int32_t write_normalised(const char *text, int32_t count)
{
    const int32_t first = first_boundary(text, count);
    if (hold(text, first) < 0)
        return -1;
    if (first < count) {
        // What is held ends at a boundary now: it normalises on its own.
        const int32_t earlier = normal_held_length;
        normal_held_length = 0;
        const int32_t last = first + last_boundary(text + first, count - first);
        if (normalise_into_output(normal_held, earlier) < 0 || normalise_into_output(text + first, last - first) < 0
            || hold(text + last, count - last) < 0)
            return -1;
    }
    return write_normalised_bytes();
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
        std::perror("\nmorva: output file truncate");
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

// Where ICU puts the normalised text of normalise_text: straight to the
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

int32_t normalise_text(const char *text, int32_t count, void (*append)(void *, const char *, int32_t),
                       void *context)
{
    if (opt_normal_form == NORMAL_NONE || count == 0) {
        append(context, text, count);
        return 0;
    }
    if (normaliser == nullptr && start_normaliser() != 0)
        return -1;
    AppendSink sink(append, context);
    UErrorCode code = U_ZERO_ERROR;
    normaliser->normalizeUTF8(0, icu::StringPiece(text, count), sink, nullptr, code);
    if (U_FAILURE(code)) {
        std::fprintf(stderr, "\nmorva: output normalisation: %s\n", u_errorName(code));
        return -1;
    }
    return 0;
}
