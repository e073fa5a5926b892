// Runs the real morva binary for every case of the *.cases files in the
// case directory and compares standard output, standard error, the exit
// status and the files left behind, byte for byte. The format is described
// in e2e/README.md.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bytes.h"
#include "support.h"

namespace {

// Turns the case files into gtest parameters and checks one run of the binary against each.
// all_cases picks the files, read_case_file parses them into Case values, and the expected bytes
// come through unescape or expected_file. The EndToEnd test then fills a scratch directory with
// the input files, calls split_words and run_binary, and compares the result with its Case.
// Parsing is finished before the first test runs and throws on a malformed line, so one bad line
// holds up the whole run and not just its own case.
struct Case {
    std::string file;     // the case file, without its directory
    int line = 0;         // line of its "===" header
    std::string name;
    std::string reason;
    std::string args;
    std::string stdin_bytes;
    std::string stdout_bytes, stdout_prefix;
    std::string stderr_bytes, stderr_prefix;
    // Whether a prefix was given is kept apart from its text, because an empty prefix is a valid
    // expectation: "stderr-prefix:" with no value accepts whatever is written to standard error.
    // Without the flag the stream is compared in full, by default with nothing.
    bool has_stdout_prefix = false, has_stderr_prefix = false;
    int status = 0;
    // In force for the run unless the case sets its own: a file created with mode 0666 under 022
    // ends up as 0644.
    mode_t umask_value = 022;
    // Each file-in line makes its own entry here; lines for the same name are not joined, as those
    // of files_out are.
    std::vector<std::pair<std::string, std::string>> files_in;
    std::map<std::string, std::string> files_out;
    std::map<std::string, mode_t> modes;
    std::vector<std::string> absent;
};

// Returns -1 for a character that is no hexadecimal digit, which unescape also uses for a digit
// past the end of the value.
int hex_digit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes the escapes of a BYTES value.
std::string unescape(const std::string &text, const std::string &where)
{
    std::string out;
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        // Steps onto the character after the backslash; the check must come before text[i] is
        // looked at in the switch.
        if (++i == text.size())
            throw std::runtime_error(where + ": backslash at the end of a value");
        switch (text[i]) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'f': out += '\f'; break;
        // Takes one digit only and is no octal escape: \012 gives a zero byte followed by the
        // characters 1 and 2.
        case '0': out += '\0'; break;
        case '\\': out += '\\'; break;
        case 'x': {
            // Both lookups are bounded, so a value ending in \x or \x4 gets -1 and is refused
            // instead of being read past its end.
            int hi = i + 1 < text.size() ? hex_digit(text[i + 1]) : -1;
            int lo = i + 2 < text.size() ? hex_digit(text[i + 2]) : -1;
            if (hi < 0 || lo < 0)
                throw std::runtime_error(where + ": \\x needs two hexadecimal digits");
            // For \x41 the digits are 4 and 1, so 4 * 16 + 1 = 65, the letter A. The two digits
            // are skipped here and the loop's own step moves past the last of them.
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
            break;
        }
        default:
            throw std::runtime_error(where + ": unknown escape \\" + text[i]);
        }
    }
    return out;
}

// The bytes of a shared expected file, expected/NAME beside the case files:
// an output that several cases expect, kept once. NAME is a plain file name.
std::string expected_file(const std::string &dir, const std::string &name, const std::string &where)
{
    // Refusing a slash and a leading dot keeps the lookup inside expected/, so neither a
    // subdirectory nor ".." can be named.
    if (name.empty() || name.find('/') != std::string::npos || name[0] == '.')
        throw std::runtime_error(where + ": an expected file is a plain name in expected/, not '" + name + "'");
    std::ifstream in(dir + "/expected/" + name, std::ios::binary);
    if (!in)
        throw std::runtime_error(where + ": no expected file expected/" + name);
    // The bytes are taken as they stand; escapes are not decoded in an expected file.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<Case> read_case_file(const std::string &dir, const std::string &file)
{
    std::ifstream in(dir + "/" + file, std::ios::binary);
    std::vector<Case> cases;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        number++;
        std::string where = file + ":" + std::to_string(number);
        // Only a # in the first column starts a comment; anywhere later it belongs to the key or
        // value.
        if (line.empty() || line[0] == '#')
            continue;
        if (line.rfind("=== ", 0) == 0) {
            Case c;
            c.file = file;
            c.line = number;
            // The search starts after the four characters of "=== ". In "=== plain: reads text"
            // the colon is at 9, so the name is the 5 characters from 4 and the reason starts at
            // 11.
            size_t colon = line.find(": ", 4);
            c.name = line.substr(4, colon == std::string::npos ? std::string::npos : colon - 4);
            c.reason = colon == std::string::npos ? "" : line.substr(colon + 2);
            if (c.reason.empty())
                throw std::runtime_error(where + ": a case needs a reason (=== name: reason)");
            cases.push_back(c);
            continue;
        }
        if (cases.empty())
            throw std::runtime_error(where + ": a line outside a case");
        // Taken afresh for each line, since adding a case to the vector can move the earlier ones
        // and leave an old reference dangling.
        Case &c = cases.back();
        // Handled before the line is split at a colon, so the rest of the line is the file name,
        // whatever it contains.
        if (line.rfind("absent ", 0) == 0) {
            c.absent.push_back(line.substr(7));
            continue;
        }
        // The first ": " ends the key, so a value may contain more of them but a file name in a
        // key may not.
        size_t colon = line.find(": ");
        std::string key = line.substr(0, colon);
        std::string value = colon == std::string::npos ? "" : line.substr(colon + 2);
        // "stdin:" with nothing after it has no ": " to split at; the final colon is dropped here
        // so that the key is "stdin" with an empty value.
        if (colon == std::string::npos && line.back() == ':')
            key = line.substr(0, line.size() - 1);
        // Repeated args lines are joined with a blank, whereas repeated byte values are joined
        // with nothing between them, so a line break in the expected text must be written as \n.
        // Numbers replace the earlier value, and modes and the umask are read as octal.
        if (key == "args") c.args += (c.args.empty() ? "" : " ") + value;
        else if (key == "stdin") c.stdin_bytes += unescape(value, where);
        else if (key == "stdout") c.stdout_bytes += unescape(value, where);
        else if (key == "stderr") c.stderr_bytes += unescape(value, where);
        else if (key == "stdout-file") c.stdout_bytes += expected_file(dir, value, where);
        else if (key == "stderr-file") c.stderr_bytes += expected_file(dir, value, where);
        else if (key == "stdout-prefix") { c.stdout_prefix += unescape(value, where); c.has_stdout_prefix = true; }
        else if (key == "stderr-prefix") { c.stderr_prefix += unescape(value, where); c.has_stderr_prefix = true; }
        else if (key == "status") c.status = std::stoi(value);
        else if (key == "umask") c.umask_value = static_cast<mode_t>(std::stoi(value, nullptr, 8));
        else if (key.rfind("file-in ", 0) == 0) c.files_in.emplace_back(key.substr(8), unescape(value, where));
        else if (key.rfind("file ", 0) == 0) c.files_out[key.substr(5)] += unescape(value, where);
        else if (key.rfind("mode ", 0) == 0) c.modes[key.substr(5)] = static_cast<mode_t>(std::stoi(value, nullptr, 8));
        else throw std::runtime_error(where + ": unknown key '" + key + "'");
    }
    return cases;
}

std::vector<Case> all_cases()
{
    std::vector<Case> cases;
    for (const std::string &f : test_support::names_in(MORVA_CASES_DIR)) {   // in name order
        // The length test keeps f.size() - 6 from wrapping round and leaves out a file called just
        // ".cases". case_name relies on the ending being there when it cuts six characters off.
        if (f.size() <= 6 || f.compare(f.size() - 6, 6, ".cases") != 0)
            continue;
        auto more = read_case_file(MORVA_CASES_DIR, f);
        cases.insert(cases.end(), more.begin(), more.end());
    }
    return cases;
}

std::string replace_all(std::string s, const std::string &from, const std::string &to)
{
    // The search goes on behind the inserted text, so a replacement that contains the searched
    // text is not replaced again without end. The searched text must not be empty.
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

// Splits the args line into words: blanks separate, '...' is literal.
std::vector<std::string> split_words(const std::string &args, const std::string &tmp)
{
    std::vector<std::string> words;
    std::string word;
    bool in_word = false, quoted = false;
    for (char ch : args) {
        if (quoted) {
            if (ch == '\'') quoted = false;
            else word += ch;
        } else if (ch == '\'') {
            // A quote opens a word even if nothing follows inside it, so '' passes an empty
            // argument. Quotes may also join on to plain text: a'b c'd is the single word "ab cd".
            quoted = in_word = true;
        } else if (ch == ' ') {
            if (in_word) words.push_back(word);
            word.clear();
            in_word = false;
        } else {
            word += ch;
            in_word = true;
        }
    }
    if (in_word)
        words.push_back(word);
    // The directories are put in after the splitting, so a blank or quote in their paths cannot
    // break a word apart. $T and $C are replaced inside quotes as well.
    for (auto &w : words)
        w = replace_all(replace_all(w, "$T", tmp), "$C", MORVA_CORPUS_DIR);
    return words;
}

// Runs morva with the words in dir; standard input is written through a pipe
// in pieces of random sizes while the outputs are read.
test_support::ProgramRun run_binary(const std::vector<std::string> &words, const std::string &input, mode_t mask,
                                    const std::string &dir, unsigned seed)
{
    std::vector<std::string> command_line{MORVA_BINARY};
    command_line.insert(command_line.end(), words.begin(), words.end());
    test_support::StartOptions options;
    options.in = test_support::Stream::pipe;
    options.input = input;
    options.pieces = test_support::random_pieces(seed, 3000);
    options.directory = dir;
    options.file_mask = mask;
    return test_support::run_program(command_line, options);
}

using test_support::show;

// Names a case in gtest's messages instead of dumping its bytes.
void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.file << ":" << c.line << " " << c.name;
}

class EndToEnd : public testing::TestWithParam<Case> {};

TEST_P(EndToEnd, Case)
{
    const Case &c = GetParam();
    SCOPED_TRACE(c.file + ":" + std::to_string(c.line) + " " + c.name + ": " + c.reason);
    test_support::ScratchDirectory scratch;
    const std::string dir = scratch.path().string();
    for (const auto &[name, bytes] : c.files_in)
        test_support::write_file(scratch / name, bytes);
    // The seed depends on the case name alone, so adding or reordering cases does not change how
    // another case's input is cut up.
    unsigned seed = static_cast<unsigned>(std::hash<std::string>{}(c.name));
    test_support::ProgramRun o = run_binary(split_words(c.args, dir), c.stdin_bytes, c.umask_value, dir, seed);

    // Output shorter than the prefix fails too, since substr then returns only what is there. When
    // a prefix is given, the full stdout value is not compared.
    if (c.has_stdout_prefix)
        EXPECT_EQ(show(o.out.substr(0, c.stdout_prefix.size())), show(c.stdout_prefix)) << "stdout prefix";
    else
        EXPECT_EQ(show(o.out), show(c.stdout_bytes)) << "stdout";
    if (c.has_stderr_prefix)
        EXPECT_EQ(show(o.err.substr(0, c.stderr_prefix.size())), show(c.stderr_prefix)) << "stderr prefix";
    else
        EXPECT_EQ(show(o.err), show(c.stderr_bytes)) << "stderr";
    EXPECT_EQ(o.status, c.status) << "exit status";
    for (const auto &[name, bytes] : c.files_out) {
        struct stat st;
        const bool exists = stat((dir + "/" + name).c_str(), &st) == 0;
        EXPECT_TRUE(exists) << name << " missing";
        // A missing file is compared as empty text instead of being opened; the failure is already
        // recorded by the check before.
        EXPECT_EQ(show(exists ? test_support::read_file(scratch / name) : ""), show(bytes)) << "file " << name;
    }
    for (const auto &[name, mode] : c.modes) {
        struct stat st;
        // This must be an assertion that ends the test, because st holds nothing usable when stat
        // fails.
        ASSERT_EQ(stat((dir + "/" + name).c_str(), &st), 0) << name << " missing";
        EXPECT_EQ(st.st_mode & 07777, mode) << "mode of " << name;
    }
    for (const auto &name : c.absent) {
        struct stat st;
        EXPECT_NE(stat((dir + "/" + name).c_str(), &st), 0) << name << " should not exist";
    }
}

// gtest accepts only letters, digits and underscores here and wants each name once. Case "a b" of
// long-s.cases becomes long_s__a_b, so two cases of one file must not differ only in punctuation.
std::string case_name(const testing::TestParamInfo<Case> &info)
{
    std::string file = info.param.file.substr(0, info.param.file.size() - 6);
    std::string name = file + "__" + info.param.name;
    for (char &ch : name)
        if (!isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, EndToEnd, testing::ValuesIn(all_cases()), case_name);

} // namespace
