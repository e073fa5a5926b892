// Line records in C++ (see records.h).
#include "records.h"

#include <cstdio>
#include <cstring>
#include <emmintrin.h>

#include "morva.h"
#include "session.h"

namespace records {

namespace {

// The texts of a citation that a record holds: author, work, v..z.
constexpr size_t CITATION_TEXTS = 2 + LINE_LEVELS;

struct gathering {
    line_record record;
    // The rows of the citation texts that record's strings were made from:
    // from line to line most of a citation stays the same, and a compare
    // of the rows whole costs less than a look at each text.
    std::array<std::array<char, LINE_TEXT_WIDTH>, CITATION_TEXTS> rows{};
    std::string pieces; // the text given before the close (a record across a write-out)
    std::string normal; // the text the normaliser made, where it changed it
    std::string_view source; // the text handed to the normaliser
    record_taker take = nullptr;
    void *context = nullptr;
    bool failed = false;
};

// True when a word of 8 bytes holds a NUL.
inline bool has_nul(uint64_t word)
{
    return ((word - 0x0101010101010101u) & ~word & 0x8080808080808080u) != 0;
}

// True when row holds the text of kept: the same bytes up to and with the
// NUL that ends kept's text (most texts are a few bytes, or none).
inline bool same_row(const std::array<char, LINE_TEXT_WIDTH> &kept, const char *row)
{
    if (kept[0] == '\0') // most level texts are empty
        return row[0] == '\0';
    for (size_t i = 0; i < LINE_TEXT_WIDTH; i += sizeof(uint64_t)) {
        uint64_t a, b;
        std::memcpy(&a, kept.data() + i, sizeof a);
        std::memcpy(&b, row + i, sizeof b);
        if (a != b)
            return false;
        if (has_nul(a))
            return true;
    }
    return true;
}

// Sets to to the text of row, unless the row is the one to was made from.
// True when the text changed.
inline bool take_text(std::string &to, std::array<char, LINE_TEXT_WIDTH> &kept, const char *row)
{
    if (same_row(kept, row))
        return false;
    std::memcpy(kept.data(), row, LINE_TEXT_WIDTH);
    to.assign(row, strnlen(row, LINE_TEXT_WIDTH));
    return true;
}

// to = view in one store of 16 bytes. A reader copies the view whole
// (one load of 16 bytes) just after: from two stores of 8, the processor
// cannot take that load from its pending stores and waits until they are
// written (perf showed the wait on most records).
inline void store_view(std::string_view &to, std::string_view view)
{
    static_assert(sizeof view == 2 * sizeof(uint64_t) && std::is_trivially_copyable_v<std::string_view>);
    // Its two words joined in a register (through memory, they would meet
    // the same wait).
    uint64_t word[2];
    std::memcpy(word, &view, sizeof word);
    const __m128i words = _mm_unpacklo_epi64(_mm_cvtsi64_si128(static_cast<long long>(word[0])),
                                             _mm_cvtsi64_si128(static_cast<long long>(word[1])));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(&to), words);
}

inline void opened(void *context, const line_citation &c, bool after_line_start)
{
    gathering &g = *static_cast<gathering *>(context);
    line_record &r = g.record;
    r.after_line_start = after_line_start;
    r.sequence++;
    r.lowest_only = c.lowest_only;
    // Mostly a next-line code alone came since the record before: only z
    // can have moved.
    if (c.lowest_only) {
        r.levels[LINE_LEVELS - 1].number = c.number[LINE_LEVELS - 1];
        take_text(r.levels[LINE_LEVELS - 1].text, g.rows[CITATION_TEXTS - 1], c.text[LINE_LEVELS - 1]);
        return;
    }
    // A work is its author's: the same work number under another author
    // (two authors in one file, or a change of the author code alone) is
    // another work.
    const bool author_changed = take_text(r.author, g.rows[0], c.author);
    if (take_text(r.work, g.rows[1], c.work) || author_changed)
        r.work_changes++;
    // Once per line: a loop of five steps costs more than the steps.
#pragma GCC unroll 5
    for (size_t i = 0; i < LINE_LEVELS; i++) {
        r.levels[i].number = c.number[i];
        take_text(r.levels[i].text, g.rows[2 + i], c.text[i]);
    }
    r.used_levels = c.levels;
}

void text_piece(void *context, const char *bytes, int32_t count)
{
    static_cast<gathering *>(context)->pieces.append(bytes, static_cast<size_t>(count));
}

// The normalised text of a record. What the normaliser leaves as it is
// comes back as the source itself, in one piece: the record's text is then
// the source, with no copy.
void append_text(void *context, const char *bytes, int32_t count)
{
    gathering &g = *static_cast<gathering *>(context);
    const std::string_view piece(bytes, static_cast<size_t>(count));
    if (g.record.text.empty() && g.normal.empty() && piece.data() == g.source.data()
        && piece.size() == g.source.size()) {
        g.record.text = piece;
        return;
    }
    if (g.normal.empty())
        g.normal.assign(g.record.text); // a source taken whole, then more: never so far
    g.normal.append(piece);
    g.record.text = g.normal;
}

inline void closed(void *context, const char *rest, int32_t rest_count, bool heading, bool hyphen_joined)
{
    gathering &g = *static_cast<gathering *>(context);
    g.record.heading = heading;
    g.record.hyphen_joined = hyphen_joined;
    // The text is kept in a local beside g.source: read back from g.source
    // after a call, the two words just stored would be loaded as one, a
    // load that the processor cannot take from its pending stores (and the
    // record's view is stored whole, store_view, for its reader).
    std::string_view source(rest, static_cast<size_t>(rest_count));
    if (!g.pieces.empty()) {
        g.pieces.append(source);
        source = g.pieces;
    }
    g.source = source;
    if (open_record_is_normal()) {
        store_view(g.record.text, source);
    } else {
        g.record.text = {};
        g.normal.clear();
        if (normalise_record_text(source.data(), static_cast<int32_t>(source.size()), append_text, &g) != 0)
            g.failed = true;
    }
    g.take(g.context, g.record);
    g.pieces.clear();
}

// The usual line start: the record closes and the next opens.
void turned(void *context, const char *rest, int32_t rest_count, bool heading, bool hyphen_joined,
            const line_citation &c)
{
    closed(context, rest, rest_count, heading, hyphen_joined);
    opened(context, c, true);
}

// Reads the option words as morva's command line does. True when they are
// accepted; the input path is then in the converter's hands.
bool read_option_words(const conversion &what, std::string &error)
{
    static std::vector<std::string> kept;
    static std::vector<char *> argv;
    kept.assign(1, "morva");
    kept.insert(kept.end(), what.options.begin(), what.options.end());
    if (!what.input.empty())
        kept.push_back(what.input);
    argv.clear();
    for (std::string &word : kept)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const char *in = nullptr, *out = nullptr;
    if (read_options(static_cast<int>(kept.size()), argv.data(), &in, &out) != -1) {
        error = "the morva options are refused";
        return false;
    }
    return true;
}

} // namespace

int32_t read_records(const conversion &what, record_taker take, void *context, std::string &error)
{
    conversion_session session;
    if (what.messages != nullptr) {
        message_stream = what.messages;
        error_stream = what.messages;
    }
    if (!read_option_words(what, error))
        return 1;
    opt_normal_form = what.form == text_form::nfc ? NORMAL_NFC : what.form == text_form::nfd ? NORMAL_NFD : NORMAL_NONE;
    gathering g;
    g.take = take;
    g.context = context;
    const line_record_sink sink{opened, text_piece, closed, &g, turned};
    int32_t status = convert_to_records(what.input.c_str(), &sink);
    std::fflush(stdout);
    if (g.failed)
        status = 1;
    if (status != 0 && error.empty())
        error = "the conversion failed";
    return status;
}

} // namespace records
