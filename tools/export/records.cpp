// Line records in C++ (see records.h).
#include "records.h"

#include <cstdio>
#include <cstring>

#include "morva.h"
#include "session.h"

namespace records {

namespace {

struct gathering {
    line_record record;
    std::string raw;
    const std::function<void(const line_record &)> *each;
    bool failed = false;
};

// Sets to to from, unless it holds it already: from line to line most of
// a citation stays the same (most level texts are empty), and a look at
// its few bytes costs less than a copy. (The compare takes in the NUL
// that ends to's bytes, so that a longer from differs.)
inline void take_text(std::string &to, const char *from)
{
    if (to.empty() ? from[0] != '\0' : std::strncmp(to.c_str(), from, to.size() + 1) != 0)
        to = from;
}

void opened(void *context, const line_citation &c, bool after_line_start)
{
    gathering &g = *static_cast<gathering *>(context);
    line_record &r = g.record;
    take_text(r.author, c.author);
    take_text(r.work, c.work);
    for (int32_t i = 0; i < LINE_LEVELS; i++) {
        r.levels[static_cast<size_t>(i)].number = c.number[i];
        take_text(r.levels[static_cast<size_t>(i)].text, c.text[i]);
    }
    r.used_levels = c.levels;
    r.after_line_start = after_line_start;
    g.raw.clear();
}

void text_piece(void *context, const char *bytes, int32_t count)
{
    static_cast<gathering *>(context)->raw.append(bytes, static_cast<size_t>(count));
}

// The normalised text of a record goes to its text. What the normaliser
// leaves as it is comes back as the gathered text itself, in one piece:
// that is taken over, not copied.
void append_text(void *context, const char *bytes, int32_t count)
{
    gathering &g = *static_cast<gathering *>(context);
    if (g.record.text.empty() && bytes == g.raw.data() && static_cast<size_t>(count) == g.raw.size())
        g.record.text.swap(g.raw);
    else
        g.record.text.append(bytes, static_cast<size_t>(count));
}

void closed(void *context, bool heading, bool hyphen_joined)
{
    gathering &g = *static_cast<gathering *>(context);
    g.record.heading = heading;
    g.record.hyphen_joined = hyphen_joined;
    g.record.text.clear();
    if (normalise_record_text(g.raw.data(), static_cast<int32_t>(g.raw.size()), append_text, &g) != 0)
        g.failed = true;
    (*g.each)(g.record);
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

int32_t read_records(const conversion &what, const std::function<void(const line_record &)> &each,
                     std::string &error)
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
    g.each = &each;
    const line_record_sink sink{opened, text_piece, closed, &g};
    int32_t status = convert_to_records(what.input.c_str(), &sink);
    std::fflush(stdout);
    if (g.failed)
        status = 1;
    if (status != 0 && error.empty())
        error = "the conversion failed";
    return status;
}

} // namespace records
