// A converter run for the library (see library_run.h).
#include "library_run.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include "morva.h"
#include "morva/morva.h"
#include "option_table.h"

namespace libmorva {

namespace {

// Why the library cannot take the option of this row, or nullptr.
const char *refusal_of(const option_row &row)
{
    if (row.kind == option_kind::help || row.kind == option_kind::version)
        return "prints the program's texts and converts nothing";
    // Compares the address of the option's variable rather than the word, so every table row that
    // sets opt_multiple is refused, however it is spelled.
    if (row.flag == &opt_multiple)
        return "writes one output file per work; the line records give each line's work";
    return nullptr;
}

} // namespace

void check_option_words(const std::vector<std::string> &options)
{
    for (size_t i = 0; i < options.size(); i++) {
        const std::string &word = options[i];
        const option_row *row = find_option(word.c_str());
        if (word.empty() || word[0] != '-')
            throw option_error("not an option word: \"" + word + "\" (files are not named among the options)");
        if (row == nullptr)
            throw option_error("unknown option: \"" + word + "\"");
        if (const char *why = refusal_of(*row))
            throw option_error("option " + word + " " + why);
        // Only options that take a parameter go on; for the others the next word is checked as an
        // option itself.
        if (row->kind != option_kind::parameter)
            continue;
        if (i + 1 == options.size())
            throw option_error("option " + word + " needs a parameter");
        // Steps over the parameter, which need not begin with a dash and would otherwise be
        // refused as no option word.
        i++;
    }
}

library_run::library_run(const std::vector<std::string> &options, std::string input_path,
                         std::string output_path)
    : input_path_(std::move(input_path)), output_path_(std::move(output_path))
{
    // Comes before anything is opened or redirected, so a refused word leaves the global streams
    // untouched.
    check_option_words(options);
    stream_ = open_memstream(&caught_, &caught_size_);
    if (stream_ == nullptr)
        throw std::system_error(errno, std::generic_category(), "open_memstream");
    // These are globals of the converter, which is why the caller must hold the conversion session
    // for as long as this object lives. Both point to one stream, so messages and errors are
    // caught in the order they are printed.
    message_stream = stream_;
    error_stream = stream_;
    // Options the reader refuses throw before the object is made, so no
    // destructor would give the streams back.
    try {
        read_words(options);
    } catch (...) {
        release();
        throw;
    }
}

library_run::~library_run() { release(); }

void library_run::release()
{
    // The globals are restored first, so they never point to a closed stream. The buffer is freed
    // only after fclose, because closing flushes into it and may still move it.
    message_stream = stdout;
    error_stream = stderr;
    std::fclose(stream_);
    std::free(caught_);
    stream_ = nullptr;
    caught_ = nullptr;
}

// Reads the words with the program's reader, as if they came before the
// two file names on its command line.
void library_run::read_words(const std::vector<std::string> &options)
{
    std::vector<std::string> words{"morva"};
    words.insert(words.end(), options.begin(), options.end());
    words.push_back(input_path_);
    words.push_back(output_path_);
    std::vector<char *> argv;
    // The pointers go into the strings of words, so they are taken only once the vector is
    // complete: a later push_back could move the strings.
    for (std::string &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const char *input = "";
    const char *output = "";
    const int32_t status = read_options(static_cast<int>(words.size()), argv.data(), &input, &output);
    // A negative status means that the options were read and the run can go on; zero or more means
    // that the reader ended the run, and what it printed becomes the exception's text.
    if (status >= 0) {
        std::string why = messages();
        // Strips newlines from both ends, one per turn and the trailing ones first: "\nbad\n"
        // becomes "\nbad", then "bad".
        while (!why.empty() && (why.back() == '\n' || why.front() == '\n'))
            why = why.back() == '\n' ? why.substr(0, why.size() - 1) : why.substr(1);
        throw option_error(why.empty() ? "the options cannot be read" : why);
    }
}

std::string library_run::messages()
{
    // A memory stream brings its buffer pointer and size up to date only on a flush or close, so
    // without this caught_ and caught_size_ could be stale.
    std::fflush(stream_);
    return std::string(caught_, caught_size_);
}

} // namespace libmorva
