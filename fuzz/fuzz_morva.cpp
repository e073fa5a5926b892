// Fuzz target over the whole converter, in-process.
//
// The first bytes of a fuzz input choose the command line, the rest is the
// Beta Code input:
//   bytes 0-2   one bit per option letter, in the order of the option table
//               (bit 0 -B ... bit 22 -z); bit 23 puts -Y before -X
//   then, if -e is chosen, a length byte (mod 17) and that many bytes of
//               its text; then the same for -Z
//   the rest    the input, written to a scratch file
// The output is always a file in a scratch directory under /tmp (with -W
// the per-work files go there too), never standard output.
//
// Each input is converted from the file, again from a pipe fed in random
// pieces, and through the agreement harness, which converts it on the fast
// paths and on the reference path (every byte one at a time through the
// rules), as given and with the trace options added, and once more with
// --lower-case (which the option bits leave out, so that the committed
// seeds keep their meaning); beyond crashes the
// target aborts when an invariant fails: the status is 0; the file and the
// pipe leave the same files with the same bytes; the two paths agree in
// files, messages, traces and state; every output file is valid UTF-8
// unless an option prints citation texts or -e/-Z texts (-a -b -c -d -v -w
// -x -y -z -Z -e); no file appears outside the run's output directory, and
// the directory holds only the output file and "out-*.txt" per-work files;
// with -W the per-work files together hold as many bytes as the output of
// the same run without -W (no converted text is lost at a work change).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "agreement.h"
#include "conversion_check.h"
#include "files.h"
#include "escape_codes.h"
#include "option_table.h"

namespace {

using namespace conversion_check;

// One bit each, in the order of the option table. -a -b -c -d set one flag
// but are all chosen separately, so that every letter is exercised.
constexpr const char *option_letters = morva_option_letters.data();
static_assert(option_letter_count() == 23, "one bit per option letter, below Y_BEFORE_X");
constexpr uint32_t Y_BEFORE_X = 1u << 23;
constexpr size_t TEXT_MAX = 16;

// A few digits after "^" ask for a gigabyte of blanks (blanks_of_code).
// Inputs asking for more than this many blanks in one code are not run, to
// keep every run short; everything else about "^" is still fuzzed.
constexpr int64_t BLANKS_MAX = 1 << 18;

uint32_t option_bit(char letter)
{
    for (uint32_t i = 0; option_letters[i] != '\0'; i++)
        if (option_letters[i] == letter)
            return 1u << i;
    return 0;
}

struct fuzz_case {
    std::vector<std::string> words;
    std::string input;
    bool multiple = false;
};

// Reads a length byte and that many bytes of text at pos; returns the
// position after them.
size_t take_text(const uint8_t *data, size_t size, size_t pos, std::string *text)
{
    if (pos >= size)
        return pos;
    size_t length = data[pos++] % (TEXT_MAX + 1);
    if (length > size - pos)
        length = size - pos;
    text->assign(reinterpret_cast<const char *>(data + pos), length);
    return pos + length;
}

fuzz_case decode(const uint8_t *data, size_t size)
{
    uint32_t bits = 0;
    size_t pos = 0;
    for (; pos < 3 && pos < size; pos++)
        bits |= static_cast<uint32_t>(data[pos]) << (8 * pos);
    std::string e_text, z_text;
    if (bits & option_bit('e'))
        pos = take_text(data, size, pos, &e_text);
    if (bits & option_bit('Z'))
        pos = take_text(data, size, pos, &z_text);

    fuzz_case c;
    std::string order = option_letters;
    if (bits & Y_BEFORE_X)
        std::swap(order[order.find('X')], order[order.find('Y')]);
    for (char letter : order) {
        if (!(bits & option_bit(letter)))
            continue;
        c.words.push_back(std::string("-") + letter);
        if (letter == 'e')
            c.words.push_back(e_text);
        if (letter == 'Z')
            c.words.push_back(z_text);
    }
    c.multiple = (bits & option_bit('W')) != 0;
    c.input.assign(reinterpret_cast<const char *>(data + pos), size - pos);
    return c;
}

bool asks_for_too_many_blanks(const std::string &input)
{
    for (size_t i = 0; i < input.size(); i++) {
        if (input[i] == '^' && blanks_asked_at(input, i) > BLANKS_MAX)
            return true;
    }
    return false;
}

uint64_t fnv1a(const uint8_t *data, size_t size)
{
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < size; i++)
        h = (h ^ data[i]) * 1099511628211ull;
    return h;
}

void check(bool holds, const char *invariant)
{
    if (holds)
        return;
    std::fprintf(stderr, "\nfuzz_morva: invariant failed: %s\n", invariant);
    __builtin_trap();
}

scratch *scratch_dir = nullptr;

void remove_scratch()
{
    delete scratch_dir;
    scratch_dir = nullptr;
}

// Once per process: the scratch directory, and /dev/null as standard input
// and standard output (-V, -C, -S and -T print there).
void set_up()
{
    if (scratch_dir != nullptr)
        return;
    int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null_fd >= 0) {
        std::fflush(stdout);
        dup2(null_fd, STDIN_FILENO);
        dup2(null_fd, STDOUT_FILENO);
        if (null_fd > STDERR_FILENO)
            close(null_fd);
    }
    scratch_dir = new scratch();
    std::atexit(remove_scratch);
}

std::vector<std::string> without_multiple(std::vector<std::string> words)
{
    // -W takes no parameter; a "-W" that is the text of -e or -Z follows
    // "-e" or "-Z" and stays.
    for (size_t i = 0; i < words.size(); i++) {
        if (words[i] == "-e" || words[i] == "-Z") {
            i++;
        } else if (words[i] == "-W") {
            words.erase(words.begin() + static_cast<std::ptrdiff_t>(i));
            i--;
        }
    }
    return words;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    set_up();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    set_up();
    fuzz_case c = decode(data, size);
    if (asks_for_too_many_blanks(c.input))
        return -1;
    scratch &s = *scratch_dir;
    s.clear();
    test_support::write_file(s.input, c.input);

    run_result from_file = run_from_file(c.words, s.input, s.a);
    bool must_be_utf8 = output_must_be_utf8(c.words);
    check(from_file.status == 0, "a conversion into a scratch directory succeeds");
    check(only_output_names(from_file), "only the output file and per-work files are created");
    check(!must_be_utf8 || all_utf8(from_file), "the output is valid UTF-8");

    run_result from_pipe = run_from_pipe(c.words, c.input, s.b, fnv1a(data, size));
    check(from_pipe == from_file, "a pipe in random pieces converts like the file");

    const std::string disagreement = agreement::difference_from_reference(c.input, c.words, s);
    if (!disagreement.empty())
        std::fprintf(stderr, "\nfuzz_morva: %s\n", disagreement.c_str());
    check(disagreement.empty(), "the fast paths convert like the reference path");

    std::vector<std::string> lower_case_words = c.words;
    lower_case_words.insert(lower_case_words.begin(), "--lower-case");
    const std::string lower_case_disagreement = agreement::difference_from_reference(c.input, lower_case_words, s);
    if (!lower_case_disagreement.empty())
        std::fprintf(stderr, "\nfuzz_morva: %s\n", lower_case_disagreement.c_str());
    check(lower_case_disagreement.empty(), "with --lower-case the fast paths convert like the reference path");

    if (c.multiple) {
        run_result single = run_from_file(without_multiple(c.words), s.input, s.c);
        check(single.files.size() == 1, "without -W there is one output file");
        check(total_bytes(from_file) == total_bytes(single), "no text is lost at a work change");
    }
    check(s.nothing_outside(), "no file is created outside the output directory");
    return 0;
}
