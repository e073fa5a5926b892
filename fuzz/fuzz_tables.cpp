// Fuzz target over the reader of a disc's index files, in-process.
//
// The first byte of a fuzz input chooses the table (even: an ID table,
// odd: the author table); the rest is the table's bytes. Beyond crashes the
// target aborts when an invariant fails: a table with a problem yields no
// name, library or work; the problem lies within the bytes; a table
// without one yields only names that are valid UTF-8 without control
// characters; reading the same bytes again gives the same result; and the
// converter's process-wide state is left as reset_state leaves it, so that
// a conversion after the reader runs as it would without it.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bytes.h"
#include "disc_tables.h"
#include "morva.h"

namespace {

void check(bool holds, const char *invariant)
{
    if (holds)
        return;
    std::fprintf(stderr, "\nfuzz_tables: invariant failed: %s\n", invariant);
    __builtin_trap();
}

bool plain_utf8(const std::string &text)
{
    for (char ch : text)
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F)
            return false;
    return test_support::valid_utf8(text);
}

bool state_is_reset()
{
    static const char zero_row[CITATION_WIDTH] = {};
    for (int32_t row = 0; row < CITATION_LEVELS; row++)
        if (icitation[row] != 0 || std::memcmp(citation[row], zero_row, CITATION_WIDTH) != 0)
            return false;
    return previous_bcit[LEVEL_B][0] == '\0' && id_pending_count == 0 && optr == 0 && iptr == 0
        && opt_roman == 0 && betastate == GREEK && quasi_bracket_code == 0 && book_change == 0;
}

std::vector<std::string> names_of(const disc::idt_table &table)
{
    std::vector<std::string> names;
    for (const disc::idt_author &author : table.authors) {
        names.push_back(author.number);
        names.push_back(author.name);
        for (const disc::idt_work &work : author.works) {
            names.push_back(work.number);
            names.push_back(work.title);
            for (const disc::level_description &level : work.levels)
                names.push_back(level.description);
        }
    }
    return names;
}

std::vector<std::string> names_of(const disc::author_table &table)
{
    std::vector<std::string> names;
    for (const disc::library_entry &library : table.libraries) {
        names.push_back(library.name);
        names.push_back(library.title);
    }
    for (const disc::author_entry &author : table.authors) {
        for (const std::string *text : {&author.file, &author.library, &author.name, &author.language})
            names.push_back(*text);
        names.insert(names.end(), author.synonyms.begin(), author.synonyms.end());
    }
    return names;
}

// The invariants common to both tables.
template <typename Table>
void check_table(const Table &table, const Table &again, size_t size)
{
    std::vector<std::string> names = names_of(table);
    check(state_is_reset(), "the reader leaves the converter's state reset");
    check(names == names_of(again), "the same bytes give the same names");
    if (table.problem) {
        check(names.empty(), "a table with a problem gives no name");
        check(table.problem->offset <= size, "the problem lies within the table");
        check(!table.problem->message.empty(), "the problem says what it is");
        return;
    }
    for (const std::string &name : names)
        check(plain_utf8(name), "every name is UTF-8 without control characters");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const std::string bytes(reinterpret_cast<const char *>(data + 1), size - 1);
    if (data[0] % 2 == 0) {
        disc::idt_table table = disc::read_idt(bytes, "T.IDT");
        check_table(table, disc::read_idt(bytes, "T.IDT"), bytes.size());
        check(!table.problem || table.problem->file == "T.IDT", "the problem names the file");
    } else {
        disc::author_table table = disc::read_authtab(bytes, "AUTHTAB.DIR");
        check_table(table, disc::read_authtab(bytes, "AUTHTAB.DIR"), bytes.size());
        check(!table.problem || table.problem->file == "AUTHTAB.DIR", "the problem names the file");
    }
    return 0;
}
