// The command line: the option flags, the -e and -Z parameters, and the
// usage text.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdio_ext.h>

#include "command_line.h"

#include "state.h"
#include "option_table.h"
#include "standard_output.h"
#include "version.h"

// The usage text, in the order it is printed.
void usage_info()
{
    std::fprintf(message_stream, "\nmorva: TLG/PHI beta code file to Unicode translator ver. %s\n", prog_version);
    std::fputs("\nmorva: Syntax: morva [options] [beta_code_file] [unicode_text_file]\n", message_stream);
    std::fputs("\nmorva: -r -- primarily Roman text (e.g. Canon, PHI); default betastate = ROMAN, reset on every ID code", message_stream);
    std::fputs("\nmorva: -v -w -x -y -z -- work reference citations are printed in the form xxx.xxx...xxx", message_stream);
    std::fputs("\nmorva: -Z <custom_citation_format_prefix> -- use reference and description citation codes in string", message_stream);
    std::fputs("\nmorva:    reference a-z, description A-Z also special codes \\t(ab) \\n(new line) \\r(eturn)", message_stream);
    std::fprintf(message_stream, "\nmorva:    e.g. \"%%A/%%Z/%%v/%%w/%%y/%%z\\t\" \n");
    std::fputs("\nmorva: -e <custom_blank_citation_string> -- e.g. \"[NONE]\" instead of default \"\"", message_stream);
    std::fputs("\nmorva: -X -- citations are printed as they change (v, w, x)", message_stream);
    std::fputs("\nmorva: -Y -- citations are printed as they change (w, x, y)", message_stream);
    std::fputs("\nmorva: -N -- no spaces - line ends, and hyphens before an ID code, are removed", message_stream);
    std::fputs("\n", message_stream);
    std::fputs("\nmorva: -b -- books are preceded by a page feed and description citations are printed", message_stream);
    std::fputs("\nmorva: -p -- pagination is observed, otherwise book lines are printed continuously", message_stream);
    std::fputs("\nmorva: -B -- output blank space (tab) at the beginning of each line", message_stream);
    std::fputs("\n", message_stream);
    std::fputs("\nmorva: -C -- citation debug information is printed", message_stream);
    std::fputs("\nmorva: -S -- special code debug information is printed", message_stream);
    std::fputs("\nmorva: -V -- processing debug information is printed", message_stream);
    std::fputs("\nmorva: -U -- output acute accents as tonoi in the Greek and Coptic Unicode block (U+0370 ff.)", message_stream);
    std::fputs("\nmorva: -W -- multiple output files, one for each work (book); output filename must be specified", message_stream);
    std::fputs("\n", message_stream);
}

// Stores the parameter of -e or -Z. Returns 1 with the report on standard
// error when it is missing or longer than the text can hold.
static int32_t set_parameter(const option_row &option, const char *word)
{
    const char letter = option_letter(option);
    if (word == nullptr) {
        std::fprintf(error_stream, "morva: option -%c needs a parameter\n", letter);
        return 1;
    }
    if (std::strlen(word) > static_cast<size_t>(PARAMETER_MAX)) {
        std::fprintf(error_stream, "morva: parameter of option -%c is longer than %d bytes\n", letter, PARAMETER_MAX);
        return 1;
    }
    std::strcpy(option.text, word);
    *option.flag = 1;
    return 0;
}

// --help: the usage text, then the long options, one a line.
static void print_help()
{
    usage_info();
    std::fputs("\nmorva: long options, each only as the whole word:", message_stream);
    for (const option_row &option : morva_options)
        if (is_long_option(option))
            std::fprintf(message_stream, "\nmorva: %s -- %s", option.word, option.help);
    std::fputs("\n", message_stream);
}

// What reading one option word left to do.
enum class option_outcome : uint8_t {
    read,       // the option is set; the next word follows
    took_next,  // the option took the next word as its parameter
    done,       // the program has done all it does (--help, --version, the usage text)
    failed,     // a missing or oversized parameter, reported
};

static option_outcome read_option(const char *word, const char *next)
{
    const option_row *option = find_option(word);
    if (option == nullptr) {
        usage_info();
        return option_outcome::done;
    }
    switch (option->kind) {
    case option_kind::flag:
        *option->flag = option->value;
        if (option->cleared != nullptr)
            *option->cleared = 0;
        return option_outcome::read;
    case option_kind::parameter:
        return set_parameter(*option, next) != 0 ? option_outcome::failed : option_outcome::took_next;
    case option_kind::help:
        print_help();
        return option_outcome::done;
    case option_kind::version:
        std::fputs("morva " MORVA_VERSION "\n", message_stream);
        return option_outcome::done;
    }
    return option_outcome::done;
}

int32_t read_options(int argc, char **argv, const char **input_path, const char **output_path)
{
    int i = 1;
    // An option word is any word beginning with "-"; the first other word,
    // or an empty one, ends them.
    for (; i < argc && argv[i][0] == '-'; i++) {
        const option_outcome outcome = read_option(argv[i], i + 1 < argc ? argv[i + 1] : nullptr);
        if (outcome == option_outcome::done)
            return 0;
        if (outcome == option_outcome::failed)
            return 1;
        if (outcome == option_outcome::took_next)
            i++;
    }
    *input_path = i < argc ? argv[i] : "";
    *output_path = i + 1 < argc ? argv[i + 1] : "";
    return -1;
}

int32_t finish_standard_output(int32_t status)
{
    if (output_is_stdout)
        return status;
    const bool pending = __fpending(stdout) != 0;
    const bool failed_before = std::ferror(stdout) != 0;
    errno = 0;
    const bool close_failed = std::fclose(stdout) != 0;
    // A closed descriptor that was never written to is no failure.
    if (!failed_before && !(close_failed && (pending || errno != EBADF)))
        return status;
    // The checked stream knows why its first write failed; without it the
    // close's errno is the reason, when the close failed.
    const int error = standard_output_error() != 0 ? standard_output_error() : close_failed ? errno : 0;
    if (error != 0)
        std::fprintf(error_stream, "morva: write error: %s\n", std::strerror(error));
    else
        std::fputs("morva: write error\n", error_stream);
    return 1;
}
