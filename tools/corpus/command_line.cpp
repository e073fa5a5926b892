#include "command_line.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <getopt.h>
#include <sched.h>

#include "corpus.h"
#include "option_table.h"
#include "standard_output.h"
#include "version.h"

namespace {

// The usage text of --help, and of a command line without its directories.
const char *const usage_text =
    "Usage: morva-corpus [options] SOURCE_DIR DEST_DIR [-- morva options]\n"
    "       morva-corpus --list [--json] SOURCE_DIR\n"
    "Converts every *.txt file of SOURCE_DIR (any case) with morva into DEST_DIR.\n"
    "\n"
    "  -j N, --jobs=N  run N conversions at a time (default: the number of cores)\n"
    "  --format=F      text (morva's output, the default), jsonl, tsv or tei:\n"
    "                  one record per line with its CTS URN and citation\n"
    "                  (tei: one TEI P5 document per work)\n"
    "  --unit=LEVEL    with jsonl or tsv: one record per unit of that level\n"
    "                  (e.g. chapter), its lines joined by a blank\n"
    "  --nfc           normalise the outputs to Unicode NFC (the default of\n"
    "                  jsonl, tsv and tei)\n"
    "  --nfd           normalise the outputs to Unicode NFD\n"
    "  --raw           with jsonl, tsv or tei: the converter's own forms, not NFC\n"
    "  --greek         convert every file as Greek (default: chosen per file)\n"
    "  --latin         convert every file as Latin, i.e. with morva -r\n"
    "  --lower-case    the Greek text is written in lower case: morva --lower-case\n"
    "                  (the text then tells no language by its letters)\n"
    "  --titles        with -W: per-work files named by the disc's tables,\n"
    "                  e.g. \"TLG0012 Homerus Epic/001 Ilias.txt\"\n"
    "  --list          print the authors, works, titles and levels of the disc's\n"
    "                  tables (AUTHTAB.DIR, *.IDT) and convert nothing\n"
    "  --json          with --list: the same as JSON\n"
    "  -q, --quiet     no progress bar and no summary; failures are still reported\n"
    "  -h, --help      this text\n"
    "  --version       the version\n"
    "\n"
    "Each file is Greek or Latin by the language code of AUTHTAB.DIR, else by its\n"
    "name (TLG*: Greek; LAT*, CIV*: Latin), else by its text. The words after \"--\"\n"
    "are morva options (e.g. -y -z, -W for one file per work; -r means --latin,\n"
    "and --nfc, --nfd or --lower-case the same as before \"--\").\n"
    "Exit status: 0 all converted, 1 some file failed, 2 usage error. When\n"
    "SOURCE_DIR holds the disc's tables, catalogue.tsv and catalogue.json in\n"
    "DEST_DIR list every work with its names and counts.\n";

// Parses N of -j N: a whole number from 1 to 1024.
bool parse_jobs(const char *word, unsigned &jobs_out)
{
    const std::string text = word;
    if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    unsigned n = static_cast<unsigned>(std::stoul(text));
    if (n < 1 || n > 1024)
        return false;
    jobs_out = n;
    return true;
}

// What the words after "--" ask of morva: the words passed on to it, and
// what morva-corpus must know of them.
struct MorvaOptions {
    std::vector<std::string> passed;
    NormalForm form = NormalForm::none;     // --nfc, --nfd: morva-corpus's own options again
    bool per_work = false;                  // -W
    bool roman = false;                     // -r
    bool lower_case = false;                // --lower-case
};

// The complaint about a long morva option after "--", or an empty text.
// --nfc, --nfd and --lower-case are morva-corpus's own options again; they
// are taken out of the words passed on, since morva-corpus gives them to
// morva itself. Any other long option that sets a flag is passed on.
std::string take_long_morva_option(const option_row &option, MorvaOptions &read)
{
    const std::string word = option.word;
    if (option.kind != option_kind::flag)
        return "the morva option '" + word + "' converts nothing; run 'morva " + word + "' for that";
    if (option.flag == &opt_lower_case) {
        read.lower_case = true;
        return "";
    }
    if (option.flag != &opt_normal_form) {
        read.passed.push_back(word);
        return "";
    }
    const NormalForm form = option.value == NORMAL_NFC ? NormalForm::nfc : NormalForm::nfd;
    if (read.form != NormalForm::none && read.form != form)
        return "--nfc and --nfd exclude each other";
    read.form = form;
    return "";
}

// Checks the morva options the way morva reads them (find_option): only
// the second character of a word counts, but for the long options, which
// are whole words; -e and -Z take the next word, whatever it looks like.
// Returns the complaint, or an empty text when they are fine.
std::string check_morva_options(const std::vector<std::string> &words, MorvaOptions &read)
{
    for (size_t k = 0; k < words.size(); ++k) {
        const std::string &word = words[k];
        if (word.size() < 2 || word[0] != '-')
            return "'" + word + "' after \"--\" is not a morva option: morva-corpus names the input and "
                   "output files itself";
        const option_row *option = find_option(word.c_str());
        if (option == nullptr)
            return "morva has no option '" + word + "'";
        if (is_long_option(*option)) {
            std::string complaint = take_long_morva_option(*option, read);
            if (!complaint.empty())
                return complaint;
            continue;
        }
        if ((option->traits & OPTION_TRACES) != 0)
            return "the morva option '" + word + "' traces on standard output, which is meaningless for a "
                   "whole directory; run morva on one file for that";
        read.per_work = read.per_work || option->flag == &opt_multiple;
        read.roman = read.roman || option->flag == &opt_roman;
        read.passed.push_back(word);
        if (option->kind == option_kind::parameter) {
            if (k + 1 == words.size())
                return "the morva option '" + word + "' needs a parameter";
            if (words[k + 1].size() > static_cast<size_t>(PARAMETER_MAX))
                return "the parameter of the morva option '" + word + "' is longer than " +
                       std::to_string(PARAMETER_MAX) + " bytes";
            read.passed.push_back(words[++k]);
        }
    }
    return "";
}

// The number of cores this process may run on.
unsigned available_cores()
{
    cpu_set_t cores;
    if (sched_getaffinity(0, sizeof cores, &cores) == 0 && CPU_COUNT(&cores) > 0)
        return static_cast<unsigned>(CPU_COUNT(&cores));
    return std::max(1u, std::thread::hardware_concurrency());
}

// The options of morva-corpus itself. Those without a short letter have
// codes above the range of characters.
enum LongOnly { option_nfc = 256, option_nfd, option_greek, option_latin, option_version,
                option_titles, option_list, option_json, option_format, option_unit, option_raw,
                option_lower_case };

constexpr const char *short_options = ":j:qh";
const struct option long_options[] = {
    {"jobs", required_argument, nullptr, 'j'},
    {"quiet", no_argument, nullptr, 'q'},
    {"help", no_argument, nullptr, 'h'},
    {"nfc", no_argument, nullptr, option_nfc},
    {"nfd", no_argument, nullptr, option_nfd},
    {"greek", no_argument, nullptr, option_greek},
    {"latin", no_argument, nullptr, option_latin},
    {"version", no_argument, nullptr, option_version},
    {"titles", no_argument, nullptr, option_titles},
    {"list", no_argument, nullptr, option_list},
    {"json", no_argument, nullptr, option_json},
    {"format", required_argument, nullptr, option_format},
    {"unit", required_argument, nullptr, option_unit},
    {"raw", no_argument, nullptr, option_raw},
    {"lower-case", no_argument, nullptr, option_lower_case},
    {nullptr, 0, nullptr, 0},
};

// Sets one of two options that exclude each other. Returns false after
// saying so when the other one was given.
template <typename Choice>
bool set_exclusive(Choice &setting, Choice value, const char *names)
{
    if (setting != Choice{} && setting != value) {
        std::fprintf(stderr, "morva-corpus: %s exclude each other\n", names);
        return false;
    }
    setting = value;
    return true;
}

// --format: text, jsonl, tsv or tei.
int take_format(const char *word)
{
    const std::string name = word;
    if (name == "text" || name == "jsonl" || name == "tsv" || name == "tei") {
        settings.format = name == "jsonl" ? Format::jsonl : name == "tsv" ? Format::tsv
                          : name == "tei" ? Format::tei : Format::text;
        return go_on;
    }
    std::fprintf(stderr, "morva-corpus: --format takes text, jsonl, tsv or tei, not '%s'\n", word);
    return exit_usage;
}

void complain_unknown(const char *word)
{
    std::fprintf(stderr, "morva-corpus: unknown option '%s' (morva options go after \"--\")\n"
                         "Try 'morva-corpus --help'.\n", word);
}

// Handles one option that getopt_long returned. Returns go_on, or the exit
// status to end with.
int take_option(int code, char **argv)
{
    switch (code) {
    case 'j':
        if (!parse_jobs(optarg, settings.jobs)) {
            std::fprintf(stderr, "morva-corpus: -j needs a number of jobs from 1 to 1024, not '%s'\n", optarg);
            return exit_usage;
        }
        return go_on;
    case 'q': settings.quiet = true; return go_on;
    case option_titles: settings.titles = true; return go_on;
    case option_list: settings.list = true; return go_on;
    case option_json: settings.json = true; return go_on;
    case option_format: return take_format(optarg);
    case option_unit: settings.unit = optarg; return go_on;
    case option_raw: settings.raw_forms = true; return go_on;
    case option_lower_case: settings.lower_case = true; return go_on;
    case 'h': put_standard_output(usage_text); return exit_ok;
    case option_version: put_standard_output("morva-corpus " MORVA_VERSION "\n"); return exit_ok;
    case option_nfc:
    case option_nfd:
        return set_exclusive(settings.form, code == option_nfc ? NormalForm::nfc : NormalForm::nfd, "--nfc and --nfd")
                   ? go_on : exit_usage;
    case option_greek:
    case option_latin:
        return set_exclusive(settings.forced_language, code == option_greek ? Language::greek : Language::latin,
                             "--greek and --latin") ? go_on : exit_usage;
    case ':':
        std::fputs("morva-corpus: -j needs a number of jobs from 1 to 1024\n", stderr);
        return exit_usage;
    default:
        if (optopt != 0) {
            const char letter[3] = {'-', static_cast<char>(optopt), '\0'};
            complain_unknown(letter);
        } else {
            complain_unknown(argv[optind - 1]);
        }
        return exit_usage;
    }
}

// The position of the "--" that ends the options of morva-corpus, or argc.
// getopt_long would move the directories behind it, among the morva options.
int end_of_own_options(int argc, char **argv)
{
    for (int k = 1; k < argc; ++k)
        if (std::strcmp(argv[k], "--") == 0)
            return k;
    return argc;
}

// Takes the morva options after "--": checked, -r read as --latin, and
// --nfc or --nfd read as the option of morva-corpus, which they must not
// contradict.
int take_morva_options(const std::vector<std::string> &words)
{
    MorvaOptions read;
    std::string complaint = check_morva_options(words, read);
    settings.morva_options = read.passed;
    settings.per_work = read.per_work;
    settings.roman_option = read.roman;
    settings.lower_case = settings.lower_case || read.lower_case;
    if (complaint.empty() && read.form != NormalForm::none) {
        if (settings.form != NormalForm::none && settings.form != read.form)
            complaint = "--nfc and --nfd exclude each other";
        settings.form = read.form;
    }
    if (complaint.empty() && settings.roman_option) {
        if (settings.forced_language == Language::greek)
            complaint = "--greek and the morva option -r exclude each other";
        settings.forced_language = Language::latin;
    }
    if (!complaint.empty()) {
        std::fprintf(stderr, "morva-corpus: %s\n", complaint.c_str());
        return exit_usage;
    }
    return go_on;
}

int complain_usage(const char *complaint)
{
    std::fprintf(stderr, "morva-corpus: %s\n", complaint);
    return exit_usage;
}

// --list takes SOURCE_DIR alone.
int take_list_directory(int directories, char **argv)
{
    if (directories != 1)
        return complain_usage("--list takes one directory, SOURCE_DIR");
    settings.source = argv[optind];
    return go_on;
}

} // namespace

void print_usage(FILE *to)
{
    std::fputs(usage_text, to);
}

int read_command_line(int argc, char **argv)
{
    const int own_end = end_of_own_options(argc, argv);
    opterr = 0;
    for (int code; (code = getopt_long(own_end, argv, short_options, long_options, nullptr)) != -1;) {
        int status = take_option(code, argv);
        if (status != go_on)
            return status;
    }
    const int directories = own_end - optind;
    if (settings.list)
        return take_list_directory(directories, argv);
    if (settings.json)
        return complain_usage("--json goes with --list");
    if (directories != 2) {
        std::fprintf(stderr, "morva-corpus: %s\n", directories < 2 ? "SOURCE_DIR and DEST_DIR are needed"
                                                                    : "too many directories: give SOURCE_DIR and DEST_DIR");
        print_usage(stderr);
        return exit_usage;
    }
    int status = take_morva_options(std::vector<std::string>(argv + std::min(own_end + 1, argc), argv + argc));
    if (status != go_on)
        return status;
    if (settings.titles && !per_work_outputs())
        return complain_usage("--titles names per-work files: give -W after \"--\"");
    if (!settings.unit.empty() && settings.format != Format::jsonl && settings.format != Format::tsv)
        return complain_usage("--unit goes with --format jsonl or tsv");
    if (settings.raw_forms && settings.format == Format::text)
        return complain_usage("--raw goes with --format jsonl, tsv or tei (text is in the converter's forms by default)");
    if (settings.raw_forms && settings.form != NormalForm::none)
        return complain_usage("--raw excludes --nfc and --nfd");
    settings.source = argv[optind];
    settings.dest = argv[optind + 1];
    if (settings.jobs == 0)
        settings.jobs = available_cores();
    return go_on;
}
