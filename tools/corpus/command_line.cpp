#include "command_line.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <sched.h>

#include "corpus.h"
#include "version.h"

namespace {

// morva's option letters, those of them that only trace (their lines go to
// standard output and would mix the runs of many files), and the two that
// take the next word as their parameter, of at most 252 bytes.
constexpr const char *morva_option_letters = "BCNSTUVWXYZabcdeprvwxyz";
constexpr const char *morva_tracing_letters = "CSTV";
constexpr size_t morva_parameter_max = 252;

// Parses N of -j N: a whole number from 1 to 1024.
bool parse_jobs(const std::string &word, unsigned &jobs_out)
{
    if (word.empty() || word.size() > 4 || word.find_first_not_of("0123456789") != std::string::npos)
        return false;
    unsigned n = static_cast<unsigned>(std::stoul(word));
    if (n < 1 || n > 1024)
        return false;
    jobs_out = n;
    return true;
}

// Checks the morva options the way morva reads them: only the second
// character of a word counts, -e and -Z take the next word. Returns the
// complaint, or an empty text when they are fine.
std::string check_morva_options(const std::vector<std::string> &words, bool &per_work)
{
    per_work = false;
    for (size_t k = 0; k < words.size(); ++k) {
        const std::string &word = words[k];
        if (word.size() < 2 || word[0] != '-')
            return "'" + word + "' after \"--\" is not a morva option: morva-corpus names the input and "
                   "output files itself";
        char letter = word[1];
        if (std::strchr(morva_option_letters, letter) == nullptr)
            return "morva has no option '" + word + "'";
        if (std::strchr(morva_tracing_letters, letter) != nullptr)
            return "the morva option '" + word + "' traces on standard output, which is meaningless for a "
                   "whole directory; run morva on one file for that";
        if (letter == 'W')
            per_work = true;
        if (letter == 'e' || letter == 'Z') {
            if (k + 1 == words.size())
                return "the morva option '" + word + "' needs a parameter";
            if (words[k + 1].size() > morva_parameter_max)
                return "the parameter of the morva option '" + word + "' is longer than 252 bytes";
            ++k;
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

} // namespace

void print_usage(FILE *to)
{
    std::fputs(
        "Usage: morva-corpus [options] SOURCE_DIR DEST_DIR [-- morva options]\n"
        "Converts every *.txt file of SOURCE_DIR (any case) with morva into DEST_DIR.\n"
        "\n"
        "  -j N, --jobs=N  run N conversions at a time (default: the number of cores)\n"
        "  --nfc           normalise the outputs to Unicode NFC\n"
        "  --nfd           normalise the outputs to Unicode NFD\n"
        "  -q, --quiet     no progress bar and no summary; failures are still reported\n"
        "  -h, --help      this text\n"
        "  --version       the version\n"
        "\n"
        "The words after \"--\" are morva options (e.g. -r -y -z, -W for one file per\n"
        "work). Exit status: 0 all converted, 1 some file failed, 2 usage error.\n",
        to);
}

// Reads the command line into settings. Returns -1 to go on, or the exit
// status to end with.
int read_command_line(int argc, char **argv)
{
    std::vector<std::string> directories;
    int k = 1;
    for (; k < argc; ++k) {
        std::string word = argv[k];
        if (word == "--") {
            ++k;
            break;
        }
        if (word == "-j" || word == "--jobs") {
            if (k + 1 == argc || !parse_jobs(argv[k + 1], settings.jobs)) {
                std::fprintf(stderr, "morva-corpus: %s needs a number of jobs from 1 to 1024\n", word.c_str());
                return exit_usage;
            }
            ++k;
        } else if (word.rfind("--jobs=", 0) == 0 || (word.rfind("-j", 0) == 0 && word.rfind("--", 0) != 0)) {
            std::string number = word.substr(word[1] == 'j' ? 2 : 7);
            if (!parse_jobs(number, settings.jobs)) {
                std::fprintf(stderr, "morva-corpus: '%s': the number of jobs must be from 1 to 1024\n", word.c_str());
                return exit_usage;
            }
        } else if (word == "--nfc" || word == "--nfd") {
            NormalForm form = word == "--nfc" ? NormalForm::nfc : NormalForm::nfd;
            if (settings.form != NormalForm::none && settings.form != form) {
                std::fputs("morva-corpus: --nfc and --nfd exclude each other\n", stderr);
                return exit_usage;
            }
            settings.form = form;
        } else if (word == "-q" || word == "--quiet") {
            settings.quiet = true;
        } else if (word == "-h" || word == "--help") {
            print_usage(stdout);
            return exit_ok;
        } else if (word == "--version") {
            std::printf("morva-corpus %s\n", MORVA_VERSION);
            return exit_ok;
        } else if (word.size() > 1 && word[0] == '-') {
            std::fprintf(stderr, "morva-corpus: unknown option '%s' (morva options go after \"--\")\n"
                                 "Try 'morva-corpus --help'.\n", word.c_str());
            return exit_usage;
        } else {
            directories.push_back(word);
        }
    }
    for (; k < argc; ++k)
        settings.morva_options.push_back(argv[k]);
    if (directories.size() != 2) {
        std::fprintf(stderr, "morva-corpus: %s\n", directories.size() < 2 ? "SOURCE_DIR and DEST_DIR are needed"
                                                                             : "too many directories: give SOURCE_DIR and DEST_DIR");
        print_usage(stderr);
        return exit_usage;
    }
    std::string complaint = check_morva_options(settings.morva_options, settings.per_work);
    if (!complaint.empty()) {
        std::fprintf(stderr, "morva-corpus: %s\n", complaint.c_str());
        return exit_usage;
    }
    settings.source = directories[0];
    settings.dest = directories[1];
    if (settings.jobs == 0)
        settings.jobs = available_cores();
    return go_on;
}
