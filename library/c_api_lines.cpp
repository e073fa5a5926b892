// The C interface's line records and disc tables (morva/morva_c.h) over
// the C++ ones: a line handed to the callback as the C++ record itself,
// every exception an error code.
#include <cstdlib>
#include <cstring>
#include <string>

#include "c_api_errors.h"
#include "morva/morva.h"
#include "morva/morva_c.h"

// Presents the C++ line records and disc tables to C callers. A read goes through guarded_read,
// which clears the thread's messages, checks the arguments and translates the options; read_file
// then sends each C++ line through a line_passer to the callback. The JSON functions go through
// guarded_json, which returns a malloc'd copy. The struct only borrows the C++ record, so the
// accessors' pointers last no longer than the callback.
struct morva_line {
    const libmorva::line *line;
};

namespace {

using c_interface::last_error;

// Emptied at the start of a read and appended to after each file, so a disc read gathers the
// messages of its files in reading order.
thread_local std::string read_messages;

// The C++ options of the C ones (nullptr: the defaults); false, with the
// last error set, for a value out of range or a null option word.
bool line_options_of(const morva_line_options *given, libmorva::line_options &how)
{
    // The macro is a braced initialiser, not an expression, so it needs a named object that o can
    // refer to.
    const morva_line_options defaults = MORVA_LINE_OPTIONS_INIT;
    const morva_line_options &o = given == nullptr ? defaults : *given;
    // The range tests rely on both enums running from 0 to 2 without gaps: a language of 3 or a
    // form of -1 is refused here.
    if (o.language < MORVA_LANGUAGE_FROM_NAME || o.language > MORVA_LATIN || o.form < MORVA_FORM_NFC ||
        o.form > MORVA_FORM_RAW || c_interface::null_options(o.options, o.option_count)) {
        last_error() = "line options: a language or form out of range, or a null option word";
        return false;
    }
    // MORVA_LANGUAGE_FROM_NAME leaves how.latin as it was constructed; MORVA_GREEK sets it to
    // false and MORVA_LATIN to true.
    if (o.language != MORVA_LANGUAGE_FROM_NAME)
        how.latin = o.language == MORVA_LATIN;
    // The range check above leaves MORVA_FORM_RAW as the only value that can reach the last
    // branch.
    how.form = o.form == MORVA_FORM_NFC   ? libmorva::text_form::nfc
               : o.form == MORVA_FORM_NFD ? libmorva::text_form::nfd
                                          : libmorva::text_form::raw;
    how.options = c_interface::option_words(o.options, o.option_count);
    // A null tables or unit keeps the C++ default, since a null pointer must not be assigned to a
    // string.
    if (o.tables != nullptr)
        how.tables = o.tables;
    if (o.unit != nullptr)
        how.unit = o.unit;
    return true;
}

// Passes lines to the callback until it asks to stop.
struct line_passer {
    morva_line_callback each;
    void *context;
    // Once true it stays true for the life of the passer; read_file turns it into MORVA_STOPPED.
    bool stopped = false;

    void pass(const libmorva::line &l)
    {
        // The reader is not interrupted by a stop: later lines still arrive here and are dropped.
        if (stopped)
            return;
        // The wrapper lives on the stack for this one call, so a callback that keeps the pointer
        // would be left with a dangling one.
        const morva_line handed{&l};
        stopped = each(&handed, context) != 0;
    }
};

// Reads one file into passer; the messages are added to read_messages.
// Returns the error code.
int read_file(const std::string &path, const libmorva::line_options &how, line_passer &passer)
{
    const libmorva::lines_read result =
        libmorva::read_lines(path, how, [&passer](const libmorva::line &l) { passer.pass(l); });
    // Added before the status is examined, so a failed file's messages are kept as well.
    read_messages += result.messages;
    // Failure is tested before the stop: if the callback stopped and the conversion then failed,
    // the caller gets MORVA_ERROR_FAILED.
    if (result.status != 0) {
        last_error() = result.messages;
        return MORVA_ERROR_FAILED;
    }
    return passer.stopped ? MORVA_STOPPED : MORVA_OK;
}

// Common frame of both reads: it resets the thread's state, refuses bad arguments before any file
// is opened, and turns what read throws into a code. read gets the options as a modifiable object,
// which the disc read needs.
template <typename Read>
int guarded_read(const char *path, const morva_line_options *options, morva_line_callback each, Read read)
{
    last_error().clear();
    read_messages.clear();
    libmorva::line_options how;
    if (path == nullptr || each == nullptr) {
        last_error() = "the path or the callback is a null pointer";
        return MORVA_ERROR_ARGUMENT;
    }
    if (!line_options_of(options, how))
        return MORVA_ERROR_ARGUMENT;
    try {
        return read(how);
    } catch (...) {
        return c_interface::code_of_caught_exception();
    }
}

// The text made a malloc'd copy in *json; the error code.
template <typename Make> int guarded_json(const char *directory, char **json, Make make)
{
    last_error().clear();
    if (json == nullptr || directory == nullptr) {
        last_error() = "the directory or json is a null pointer";
        return MORVA_ERROR_ARGUMENT;
    }
    *json = nullptr;
    try {
        const std::string text = make(std::string(directory));
        // C callers free this through morva_free_text, which calls std::free, so it must come from
        // malloc and not from new. The extra byte holds the closing NUL: a text of 2 bytes takes
        // 3.
        char *copy = static_cast<char *>(std::malloc(text.size() + 1));
        // Caught just below, where it becomes MORVA_ERROR_MEMORY with its message.
        if (copy == nullptr)
            throw std::bad_alloc();
        std::memcpy(copy, text.c_str(), text.size() + 1);
        *json = copy;
        return MORVA_OK;
    } catch (...) {
        return c_interface::code_of_caught_exception();
    }
}

} // namespace

extern "C" {

const char *morva_line_urn(const morva_line *line) { return line->line->urn.c_str(); }
const char *morva_line_author_id(const morva_line *line) { return line->line->author_id.c_str(); }
const char *morva_line_author_name(const morva_line *line) { return line->line->author_name.c_str(); }
const char *morva_line_work_id(const morva_line *line) { return line->line->work_id.c_str(); }
const char *morva_line_title(const morva_line *line) { return line->line->title.c_str(); }
const char *morva_line_passage(const morva_line *line) { return line->line->passage.c_str(); }
int morva_line_head(const morva_line *line) { return line->line->head ? 1 : 0; }

const char *morva_line_text(const morva_line *line, size_t *size)
{
    if (size != nullptr)
        *size = line->line->text.size();
    return line->line->text.c_str();
}

size_t morva_line_level_count(const morva_line *line) { return line->line->citation.size(); }

const char *morva_line_level_name(const morva_line *line, size_t i)
{
    // With two levels, i of 0 and 1 give strings and 2 gives NULL, so a caller may also loop until
    // NULL.
    return i < line->line->citation.size() ? line->line->citation[i].name.c_str() : nullptr;
}

const char *morva_line_level_value(const morva_line *line, size_t i)
{
    return i < line->line->citation.size() ? line->line->citation[i].value.c_str() : nullptr;
}

int morva_read_lines(const char *path, const morva_line_options *options, morva_line_callback each,
                     void *context)
{
    return guarded_read(path, options, each, [&](const libmorva::line_options &how) -> int {
        line_passer passer{each, context};
        return read_file(path, how, passer);
    });
}

int morva_disc_read_lines(const char *directory, const morva_line_options *options, morva_line_callback each,
                          void *context)
{
    return guarded_read(directory, options, each, [&](libmorva::line_options &how) -> int {
        // Replaces whatever options->tables gave, so names come from the disc being read.
        how.tables = directory;
        // One passer serves all the files, and its context is the same throughout.
        line_passer passer{each, context};
        for (const std::string &name : libmorva::disc_text_files(directory)) {
            // Any code but MORVA_OK ends the disc. If the callback stops in the second of three
            // files, read_file returns MORVA_STOPPED and the third is not read.
            const int code = read_file(std::string(directory) + "/" + name, how, passer);
            if (code != MORVA_OK)
                return code;
        }
        return MORVA_OK;
    });
}

const char *morva_read_messages(void) { return read_messages.c_str(); }

int morva_disc_tables_json(const char *directory, char **json)
{
    return guarded_json(directory, json, [](const std::string &d) { return libmorva::disc_tables_json(d); });
}

int morva_disc_catalogue_json(const char *directory, char **json)
{
    return guarded_json(directory, json, [](const std::string &d) { return libmorva::disc_catalogue_json(d); });
}

// Pairs with the malloc in guarded_json; a null pointer is accepted.
void morva_free_text(char *text) { std::free(text); }
}
