// The command line: the option flags, the -e and -Z parameters, and the
// usage text.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdio_ext.h>

#include "morva.h"
#include "version.h"

// The usage text, in the order it is printed.
void usage_info()
{
    std::printf("\nmorva: TLG/PHI beta code file to Unicode translator ver. %s\n", prog_version);
    std::puts("\nmorva: Syntax: morva [options] [beta_code_file] [unicode_text_file]");
    std::fputs("\nmorva: -r -- primarily Roman text (e.g. Canon, PHI); default betastate = ROMAN, reset on every ID code", stdout);
    std::fputs("\nmorva: -v -w -x -y -z -- work reference citations are printed in the form xxx.xxx...xxx", stdout);
    std::fputs("\nmorva: -Z <custom_citation_format_prefix> -- use reference and description citation codes in string", stdout);
    std::fputs("\nmorva:    reference a-z, description A-Z also special codes \\t(ab) \\n(new line) \\r(eturn)", stdout);
    std::printf("\nmorva:    e.g. \"%%A/%%Z/%%v/%%w/%%y/%%z\\t\" \n");
    std::fputs("\nmorva: -e <custom_blank_citation_string> -- e.g. \"[NONE]\" instead of default \"\"", stdout);
    std::fputs("\nmorva: -X -- citations are printed as they change (v, w, x)", stdout);
    std::fputs("\nmorva: -Y -- citations are printed as they change (w, x, y)", stdout);
    std::fputs("\nmorva: -N -- no spaces - line ends, and hyphens before an ID code, are removed", stdout);
    std::fputs("\n", stdout);
    std::fputs("\nmorva: -b -- books are preceded by a page feed and description citations are printed", stdout);
    std::fputs("\nmorva: -p -- pagination is observed, otherwise book lines are printed continuously", stdout);
    std::fputs("\nmorva: -B -- output blank space (tab) at the beginning of each line", stdout);
    std::fputs("\n", stdout);
    std::fputs("\nmorva: -C -- citation debug information is printed", stdout);
    std::fputs("\nmorva: -S -- special code debug information is printed", stdout);
    std::fputs("\nmorva: -V -- processing debug information is printed", stdout);
    std::fputs("\nmorva: -U -- output acute accents as tonoi in the Greek and Coptic Unicode block (U+0370 ff.)", stdout);
    std::fputs("\nmorva: -W -- multiple output files, one for each work (book); output filename must be specified", stdout);
    std::fputs("\n", stdout);
}

// Sets the flags of one option letter without a parameter. Returns 0 when
// the letter is no such option.
static int32_t set_flag_option(char letter)
{
    switch (letter) {
    case 'B': opt_blank = 1; break;
    case 'C': opt_debug_cit = 1; break;
    case 'N': opt_nospace = 1; break;
    case 'S': opt_debug_special = 1; break;
    case 'T': opt_debug_bracket = 1; break;
    case 'U': opt_U370 = 1; break;
    case 'V': opt_verbose = 1; break;
    case 'W': opt_multiple = 1; break;
    case 'X': opt_ebook_cit_x = 1; opt_ebook_cit_y = 0; break;
    case 'Y': opt_ebook_cit_y = 1; opt_ebook_cit_x = 0; break;
    case 'a': case 'b': case 'c': case 'd': opt_cit_id = 1; break;
    case 'p': opt_page = 1; break;
    case 'r': opt_roman = 1; break;
    case 'v': opt_vcit = 1; break;
    case 'w': opt_wcit = 1; break;
    case 'x': opt_xcit = 1; break;
    case 'y': opt_ycit = 1; break;
    case 'z': opt_zcit = 1; break;
    default: return 0;
    }
    return 1;
}

// Stores the parameter of -e or -Z. Returns 1 with the report on standard
// error when it is missing or longer than the text can hold.
static int32_t set_parameter(char letter, const char *word, char *text, int32_t *flag)
{
    if (word == nullptr) {
        std::fprintf(stderr, "morva: option -%c needs a parameter\n", letter);
        return 1;
    }
    if (std::strlen(word) > static_cast<size_t>(PARAMETER_MAX)) {
        std::fprintf(stderr, "morva: parameter of option -%c is longer than %d bytes\n", letter, PARAMETER_MAX);
        return 1;
    }
    std::strcpy(text, word);
    *flag = 1;
    return 0;
}

// What a word is as one of the long options, which count only as whole
// words: none of them, one that sets a flag, or one that has done all the
// program does (--help, --version).
constexpr int32_t LONG_OPTION_NONE = 0;
constexpr int32_t LONG_OPTION_SET = 1;
constexpr int32_t LONG_OPTION_DONE = 2;

static int32_t read_long_option(const char *word)
{
    if (std::strcmp(word, "--nfc") == 0) {
        opt_normal_form = NORMAL_NFC;
        return LONG_OPTION_SET;
    }
    if (std::strcmp(word, "--nfd") == 0) {
        opt_normal_form = NORMAL_NFD;
        return LONG_OPTION_SET;
    }
    if (std::strcmp(word, "--help") == 0) {
        usage_info();
        return LONG_OPTION_DONE;
    }
    if (std::strcmp(word, "--version") == 0) {
        std::puts("morva " MORVA_VERSION);
        return LONG_OPTION_DONE;
    }
    return LONG_OPTION_NONE;
}

int32_t read_options(int argc, char **argv, const char **input_path, const char **output_path)
{
    int i = 1;
    // An option word is any word beginning with "-"; only its second
    // character counts. The first other word, or an empty one, ends them.
    for (; i < argc && argv[i][0] == '-'; i++) {
        const int32_t long_option = read_long_option(argv[i]);
        if (long_option == LONG_OPTION_SET)
            continue;
        if (long_option != LONG_OPTION_NONE)
            return 0;
        char letter = argv[i][1];
        if (letter == 'e' || letter == 'Z') {
            const char *word = i + 1 < argc ? argv[i + 1] : nullptr;
            int32_t failed = letter == 'e' ? set_parameter(letter, word, ecite, &opt_ecit_blank)
                                           : set_parameter(letter, word, cformat, &opt_cprefix);
            if (failed)
                return 1;
            i++;
        } else if (!set_flag_option(letter)) {
            usage_info();
            return 0;
        }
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
    if (close_failed)
        std::fprintf(stderr, "morva: write error: %s\n", std::strerror(errno));
    else
        std::fputs("morva: write error\n", stderr);
    return 1;
}
