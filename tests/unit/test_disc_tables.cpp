// The reader of AUTHTAB.DIR and the .IDT tables: the sample disc read in
// full, the Roman conversion of names, and hostile copies of the tables,
// each of which must give one clear problem and no name at all.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "disc_tables.h"

namespace {

// Binary mode keeps bytes such as 0x0D and 0x1A unchanged on platforms that translate text files.
// A file that can't be opened gives an empty string and no error here, so a missing disc shows up
// only in the checks that follow.
std::string read_disc_file(const std::string &name)
{
    std::ifstream in(std::string(MORVA_DISC_DIR) + "/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// levels is the text that joined_levels builds, and first and last are citations as
// format_citation prints them, so the table is compared with printed forms and not with raw
// numbers.
struct expected_work {
    std::string number, title, levels;
    uint32_t sections;
    std::string first, last;
};

struct expected_idt {
    std::string file, author_number, author;
    std::vector<expected_work> works;
};

// Joins the descriptions with dots in the order the reader stored them: "book" and "line" give
// "book.line". The dot depends on the text so far being non-empty, so an empty first description
// would leave no leading dot.
std::string joined_levels(const disc::idt_work &work)
{
    std::string text;
    for (const disc::level_description &level : work.levels)
        text += (text.empty() ? "" : ".") + level.description;
    return text;
}

// Collects the level numbers that a work describes, which format_citation needs: a used level
// keeps its place in the printed citation even when it is empty.
std::vector<int> used_levels(const disc::idt_work &work)
{
    std::vector<int> used;
    for (const disc::level_description &level : work.levels)
        used.push_back(level.level);
    return used;
}

// The names, titles and levels of the corpus README's table of the disc; the
// sections are the books (poems of the Eclogues, epigrams of the
// Epigrams), and the last citations the last lines of the texts.
const std::vector<expected_idt> sample_disc = {
    {"TLG0012.IDT", "0012", "Homerus Epic.",
     {{"001", "Ilias", "Book.line", 24, "1.1t", "24.804"},
      {"002", "Odyssea", "Book.line", 24, "1.1t", "24.548"},
      {"003", "Epigrammata", "Epigram.line", 17, "1.1t", "17.4"}}},
    {"LAT0690.IDT", "0690", "P. Vergilius Maro",
     {{"001", "Eclogae", "poem.line", 10, "1.1t", "10.77"},
      {"002", "Georgica", "book.line", 4, "1.1", "4.566"},
      {"003", "Aeneis", "book.line", 12, "1.1", "12.952"}}},
    {"LAT0448.IDT", "0448", "C. Iulius Caesar",
     {{"001", "De Bello Gallico", "book.chapter.section", 8, "1.1.1t", "8.55.2"}}},
};

// Runs the whole reader on each sample .IDT file and compares every work in file order. The size
// checks are ASSERTs because the code after them indexes into the vectors.
TEST(DiscTables, SampleIdTablesGiveTheReadmeNamesTitlesAndLevels)
{
    for (const expected_idt &expected : sample_disc) {
        SCOPED_TRACE(expected.file);
        disc::idt_table table = disc::read_idt(read_disc_file(expected.file), expected.file);
        // The streamed message is evaluated only when the assertion fails, that is when problem
        // holds a value, so dereferencing it here is valid.
        ASSERT_FALSE(table.problem.has_value()) << disc::describe(*table.problem);
        ASSERT_EQ(table.authors.size(), 1u);
        const disc::idt_author &author = table.authors[0];
        EXPECT_EQ(author.number, expected.author_number);
        EXPECT_EQ(author.name, expected.author);
        ASSERT_EQ(author.works.size(), expected.works.size());
        for (size_t i = 0; i < expected.works.size(); i++) {
            const disc::idt_work &work = author.works[i];
            const expected_work &want = expected.works[i];
            SCOPED_TRACE(want.number);
            EXPECT_EQ(work.number, want.number);
            EXPECT_EQ(work.title, want.title);
            EXPECT_EQ(joined_levels(work), want.levels);
            EXPECT_EQ(work.sections, want.sections);
            // Either citation may be unset, and the next two checks dereference both, so this has
            // to stop the test and not merely record a failure.
            ASSERT_TRUE(work.first && work.last);
            EXPECT_EQ(disc::format_citation(*work.first, used_levels(work)), want.first);
            EXPECT_EQ(disc::format_citation(*work.last, used_levels(work)), want.last);
        }
    }
}

TEST(DiscTables, SampleAuthorTableGivesLibrariesNamesAndLanguages)
{
    disc::author_table table = disc::read_authtab(read_disc_file("AUTHTAB.DIR"), "AUTHTAB.DIR");
    ASSERT_FALSE(table.problem.has_value()) << disc::describe(*table.problem);
    ASSERT_EQ(table.libraries.size(), 2u);
    EXPECT_EQ(table.libraries[0].name, "TLG");
    EXPECT_EQ(table.libraries[0].title, "Greek texts");
    EXPECT_EQ(table.libraries[1].name, "LAT");
    EXPECT_EQ(table.libraries[1].title, "Latin texts");
    struct row {
        std::string file, library, name, language;
    };
    // The rows stand in the order of the file's entries, since they are compared by index: the one
    // author of the TLG library first, then the two of LAT.
    const std::vector<row> expected = {{"TLG0012", "TLG", "Homerus Epic.", "g"},
                                       {"LAT0690", "LAT", "P. Vergilius Maro", "l"},
                                       {"LAT0448", "LAT", "C. Iulius Caesar", "l"}};
    ASSERT_EQ(table.authors.size(), expected.size());
    for (size_t i = 0; i < expected.size(); i++) {
        EXPECT_EQ(table.authors[i].file, expected[i].file);
        EXPECT_EQ(table.authors[i].library, expected[i].library);
        EXPECT_EQ(table.authors[i].name, expected[i].name);
        EXPECT_EQ(table.authors[i].language, expected[i].language);
        EXPECT_TRUE(table.authors[i].synonyms.empty());
    }
}

// Pins down which levels are printed: those in the used list, even when empty, and those outside
// it that hold a value. Dots separate the printed levels.
TEST(DiscTables, CitationsPrintTheUsedLevelsAndAnyOtherThatIsSet)
{
    disc::citation_point point;
    // Indexes 3, 4 and 5 are x, y and z, and index 0 is n. The text at an index follows its
    // number, so z prints as "3a".
    point.number = {0, 0, 0, 2, 7, 3};
    point.text[5] = "a";
    const int x = 3, y = 4, z = 5;
    EXPECT_EQ(disc::format_citation(point, {y, z}), "2.7.3a");     // x is set: printed
    point.number[3] = 0;
    // With x now 0 but listed as used, its empty place still gets a dot, hence ".7.3a". The next
    // line drops x from the list, and the dot goes with it.
    EXPECT_EQ(disc::format_citation(point, {x, y, z}), ".7.3a");   // x used but empty
    EXPECT_EQ(disc::format_citation(point, {y, z}), "7.3a");
    EXPECT_EQ(disc::format_citation(disc::citation_point{}, {}), "");
    point = disc::citation_point{};
    point.number[0] = 4; // level n of a document
    // n prints because it is set and z because it is used, though empty: "4", the dot, then
    // nothing.
    EXPECT_EQ(disc::format_citation(point, {z}), "4.");
}

TEST(DiscTables, FieldsAreConvertedByTheRomanRules)
{
    struct conversion {
        std::string beta_code;
        std::string utf8;
    };
    // Blank counts: ^8 gives 3 and ^4088 gives 1023, both a quarter of the number plus one. By the
    // same sum ^4092 would ask for 1024, and it stands among the refused texts below. In "^ 99999"
    // the code's own blank is followed by the blank of the text, which makes two.
    const conversion cases[] = {
        {"C. Iulius Caesar", "C. Iulius Caesar"},
        {"Homerus Epic.", "Homerus Epic."},
        {"Poe+tae", "Poe\u0308tae"},                           // Roman letters take combining marks
        {"Hymni $*(OMHRIKOI& et alia", "Hymni \u1f49\u03bc\u03b7\u03c1\u03b9\u03ba\u03bf\u03b9 et alia"},
        {"$LO/GOS", "\u03bb\u1f79\u03b3\u03bf\u03c2"},         // Greek up to the end, final sigma
        {"\"Varia\" [2sic]2", "\u201cVaria\u201d \u2329sic\u232a"},
        {"a^8b", "a   b"},
        {"^ 99999", "  99999"}, // the code has no number: one blank
        {"a^4088b", "a" + std::string(1023, ' ') + "b"}, // the most blanks a field may ask for
        {"", ""},
    };
    // The expected value is wrapped in an optional so that the empty field, a valid result of "",
    // is told apart from a refusal, which holds no value.
    for (const conversion &c : cases)
        EXPECT_EQ(disc::roman_text(c.beta_code), std::optional<std::string>(c.utf8)) << c.beta_code;
    // Refusal covers control bytes, a byte above 0x7F and requests for too many blanks. The whole
    // text is refused; no converted part of it comes back.
    const char *refused[] = {"line\nbreak", "tab\there", "high \xe9", "^99999", "a^4092b", "digits 1234567890",
                             "x$**^e"}; // the last converts to a line feed
    for (const char *text : refused)
        EXPECT_FALSE(disc::roman_text(text).has_value()) << text;
}

// A copy of bytes with count bytes at offset replaced by replacement.
std::string patched(std::string bytes, size_t offset, size_t count, const std::string &replacement)
{
    // A count of 0 turns this into an insertion, and a replacement of another length shifts all
    // bytes after it. The string was passed by value, so the caller's good table stays intact for
    // the next case. An offset past the end throws std::out_of_range.
    return bytes.replace(offset, count, replacement);
}

// Returns the first match, so a pattern must be long enough not to occur earlier in the table.
// EXPECT is used because ASSERT can't return from a function that yields a value; after a miss the
// test goes on with npos but has already failed.
size_t offset_of(const std::string &bytes, const std::string &pattern)
{
    size_t at = bytes.find(pattern);
    EXPECT_NE(at, std::string::npos) << "fixture pattern missing";
    return at;
}

// offset is where the reader must report the problem, which is often not the byte that was
// changed: it may be the start of the field or entry that the change spoils.
struct hostile_case {
    const char *what;
    std::string bytes;
    size_t offset;
    const char *message_part;
};

// Each case damages one place of a good table and expects the exact offset, a part of the message
// and an empty author list, so names read before the damage must be dropped too.
TEST(DiscTables, BrokenIdTablesGiveOneProblemAndNoName)
{
    const std::string good = read_disc_file("LAT0448.IDT");
    // A title entry is type 0x10, level 1, a length byte and the text: 0x10 is 16, the length of
    // "De Bello Gallico". The literal is split because "\x10De" would take D and e as further hex
    // digits.
    const size_t title = offset_of(good, std::string("\x10\x01\x10" "De Bello", 11));
    // A work entry is type 0x02, two length bytes, the block number at work + 3 and the ID data
    // from work + 5, closed by 0xFF at work + 9. Overwriting that 0xFF lets the ID run on, and the
    // problem is reported at work + 5.
    const size_t work = offset_of(good, std::string("\x02\x01\xbf", 3));
    const size_t first_citation = offset_of(good, std::string("\x08\xa1\x91", 3));
    // The first description is 0x11, level 2, length 4 and "book", seven bytes in all. The next
    // entry therefore starts at level + 7 with its level byte at level + 8; writing 2 there
    // describes x twice.
    const size_t level = offset_of(good, std::string("\x11\x02\x04", 3));
    // Strings that contain a zero byte are built with an explicit length, since a plain literal
    // would end at it. In "two names" the title's level 1 becomes 0, which marks an author name.
    // In "two titles" a five-byte entry goes in front, so the genuine title is the second one, at
    // title + 5.
    const std::vector<hostile_case> cases = {
        {"unknown entry type", patched(good, first_citation, 1, "\x05"), first_citation, "unknown entry type 5"},
        {"cut inside the title", good.substr(0, title + 8), title + 2, "runs past the end of the file"},
        {"cut inside a block number", good.substr(0, work + 4), work + 3, "runs past the end of the file"},
        {"cut between entries", good.substr(0, good.size() - 1), good.size() - 1, "without its end entry"},
        {"work ID without its 0xFF", patched(good, work + 9, 1, "A"), work + 5, "runs past the end of the ID data"},
        {"end-of-text code in a citation", patched(good, first_citation + 1, 1, "\xf0"), first_citation + 1,
         "end-of-text"},
        {"level description of level 7", patched(good, level + 1, 1, "\x07"), level, "level 7"},
        {"name entry of level 2", patched(good, title + 1, 1, "\x02"), title, "level 2"},
        {"citation before any work", patched(good, work, 0, std::string("\x08\x91", 2)), work,
         "before the first work"},
        {"work before any author", good.substr(work), 0, "before the first author"},
        {"control byte in the title", patched(good, title + 5, 1, "\t"), title + 3, "no Beta Code text"},
        {"empty file", "", 0, "without its end entry"},
        {"two titles", patched(good, title, 0, std::string("\x10\x01\x02Xy", 5)), title + 5, "second title"},
        {"two names", patched(good, title + 1, 1, std::string("\x00", 1)), title, "second name"},
        {"two descriptions of x", patched(good, level + 8, 1, "\x02"), level + 7, "second description of level x"},
    };
    for (const hostile_case &c : cases) {
        SCOPED_TRACE(c.what);
        disc::idt_table table = disc::read_idt(c.bytes, "LAT0448.IDT");
        EXPECT_TRUE(table.authors.empty());
        ASSERT_TRUE(table.problem.has_value());
        EXPECT_EQ(table.problem->file, "LAT0448.IDT");
        EXPECT_EQ(table.problem->offset, c.offset) << table.problem->message;
        EXPECT_NE(table.problem->message.find(c.message_part), std::string::npos) << table.problem->message;
    }
}

// The same scheme for AUTHTAB.DIR, where a problem must also leave the list of libraries empty.
TEST(DiscTables, BrokenAuthorTablesGiveOneProblemAndNoName)
{
    const std::string good = read_disc_file("AUTHTAB.DIR");
    const size_t latin = offset_of(good, "*LAT");
    const size_t caesar = offset_of(good, "LAT0448");
    // Entries are padded with 0xFF to an even length, and the double 0xFF singles out Caesar's: 8
    // bytes of file name and blank, 16 of name, 2 of language and one end byte make 27, so one
    // more is added. The entry of Vergilius comes to 28 and has a single 0xFF.
    const size_t language = offset_of(good, "\x83l\xff\xff");
    const size_t end = offset_of(good, "*END");
    // The four bytes after "*LAT" are the library length, high byte first, so "\0\0\x10\0" is
    // 4096. The length is checked against the file before any entry is read, which is why a cut
    // inside Caesar's entry is reported at latin + 4 and not at the entry.
    const std::vector<hostile_case> cases = {
        {"no end mark", good.substr(0, end), end, "*END"},
        {"library longer than the file", patched(good, latin + 4, 4, std::string("\0\0\x10\0", 4)), latin + 4,
         "runs past the end"},
        {"library shorter than its entries", patched(good, latin + 7, 1, "\x40"), caesar, "past the end of its library"},
        {"unknown field", patched(good, language, 1, "\x84"), language, "unknown field 0x84"},
        {"no file name", patched(good, caesar, 3, "L.T"), caesar, "no file name"},
        {"no library name", patched(good, latin, 1, "L"), latin, "no library name"},
        {"cut inside an entry", good.substr(0, caesar + 12), latin + 4, "runs past the end of the file"},
        {"name without its end", patched(good, language, 4, "llll"), caesar + 8, "runs past the end of the file"},
    };
    for (const hostile_case &c : cases) {
        SCOPED_TRACE(c.what);
        disc::author_table table = disc::read_authtab(c.bytes, "AUTHTAB.DIR");
        EXPECT_TRUE(table.authors.empty());
        EXPECT_TRUE(table.libraries.empty());
        ASSERT_TRUE(table.problem.has_value());
        EXPECT_EQ(table.problem->file, "AUTHTAB.DIR");
        EXPECT_EQ(table.problem->offset, c.offset) << table.problem->message;
        EXPECT_NE(table.problem->message.find(c.message_part), std::string::npos) << table.problem->message;
    }
}

// Where descriptions of the layout differ, both forms give the same names.
TEST(DiscTables, LengthsOfAuthorAndWorkEntriesAndLibraryLanguageAreNotRequired)
{
    const std::string idt = read_disc_file("LAT0448.IDT");
    const size_t work = offset_of(idt, std::string("\x02\x01\xbf", 3));
    // Overwrites the length bytes of the author entry with 0 and those of the work entry with
    // 0xFFFF. The title can still be found only if the reader walks the entries by their contents
    // and doesn't skip by these lengths.
    std::string other_lengths = patched(patched(idt, 1, 2, std::string("\0\0", 2)), work + 1, 2, "\xff\xff");
    disc::idt_table table = disc::read_idt(other_lengths, "LAT0448.IDT");
    ASSERT_FALSE(table.problem.has_value()) << disc::describe(*table.problem);
    ASSERT_EQ(table.authors.size(), 1u);
    EXPECT_EQ(table.authors[0].works.at(0).title, "De Bello Gallico");

    const std::string authtab = read_disc_file("AUTHTAB.DIR");
    // "Greek texts" 0x83 "g" 0xFF: two bytes more, the library length with them.
    std::string with_language = patched(authtab, offset_of(authtab, "texts\xff") + 5, 0, "\x83g");
    // Byte 7 is the low byte of the first library's length. It must grow by the two inserted
    // bytes, or the library would end before its last entry does; the addition carries nothing
    // into byte 6.
    with_language[7] = static_cast<char>(with_language[7] + 2);
    disc::author_table authors = disc::read_authtab(with_language, "AUTHTAB.DIR");
    ASSERT_FALSE(authors.problem.has_value()) << disc::describe(*authors.problem);
    ASSERT_EQ(authors.authors.size(), 3u);
    EXPECT_EQ(authors.libraries.at(0).title, "Greek texts");
    EXPECT_EQ(authors.authors[0].name, "Homerus Epic.");
}

// Builds a one-library table by hand, as the sample disc has no synonyms. 0x80 starts a synonym,
// 0x83 the language, and 0xFF ends the entry.
TEST(DiscTables, SynonymsAreKeptUpToFive)
{
    std::string entry = std::string("LAT9999 Anonymus") + "\x80" "Incertus" "\x80" "Ignotus" "\x83" "l" "\xff";
    // Entries have an even length, so an odd one gets a second 0xFF, as on the disc.
    if (entry.size() % 2 != 0)
        entry += '\xff';
    // The length field is three zero bytes and a placeholder "X", which is overwritten once the
    // size of the entry is known.
    std::string library = std::string("*LAT") + std::string("\0\0\0", 3) + "X" + "Latin texts\xff";
    // The length counts the library's own header and title as well as its entries: 20 + 36 = 56
    // here. Only the low byte is written, so the sum must stay below 256.
    library[7] = static_cast<char>(library.size() + entry.size());
    std::string table = library + entry + std::string("*END\0\0\0\0", 8);
    disc::author_table authors = disc::read_authtab(table, "AUTHTAB.DIR");
    ASSERT_FALSE(authors.problem.has_value()) << disc::describe(*authors.problem);
    ASSERT_EQ(authors.authors.size(), 1u);
    EXPECT_EQ(authors.authors[0].synonyms, (std::vector<std::string>{"Incertus", "Ignotus"}));

    std::string six = "LAT9999 Anonymus";
    for (int i = 0; i < 6; i++)
        six += "\x80S";
    six += "\xff";
    if (six.size() % 2 != 0)
        six += '\xff';
    // The header is reused, so its length has to be set again: 20 + 30 = 50. A stale 56 would
    // reach into the end mark and could raise a different problem from the one tested.
    library[7] = static_cast<char>(library.size() + six.size());
    disc::author_table too_many = disc::read_authtab(library + six + std::string("*END\0\0\0\0", 8), "A");
    ASSERT_TRUE(too_many.problem.has_value());
    EXPECT_NE(too_many.problem->message.find("more than five"), std::string::npos);
    // One synonym too many breaks the whole table; the entry isn't kept with its first five.
    EXPECT_TRUE(too_many.authors.empty());
}

} // namespace

namespace {

// Every text of an ID table, in order, with the level of each description.
std::vector<std::string> idt_fields(const disc::idt_table &table)
{
    // Section counts and citations are left out on purpose of the comparison: a change in them
    // does not count as a changed name, title or level.
    std::vector<std::string> fields;
    for (const disc::idt_author &author : table.authors) {
        fields.push_back(author.number);
        fields.push_back(author.name);
        for (const disc::idt_work &work : author.works) {
            fields.push_back(work.number);
            fields.push_back(work.title);
            for (const disc::level_description &level : work.levels)
                fields.push_back(std::to_string(level.level) + ":" + level.description);
        }
    }
    return fields;
}

// Flattens the table for fields_changed. A library name goes in once, with its title; repeated for
// each author, one flipped bit in it would count as several changes.
std::vector<std::string> authtab_fields(const disc::author_table &table)
{
    std::vector<std::string> fields;
    for (const disc::library_entry &library : table.libraries)
        fields.insert(fields.end(), {library.name, library.title});
    for (const disc::author_entry &author : table.authors) {
        fields.insert(fields.end(), {author.file, author.name, author.language}); // library: named once above
        fields.insert(fields.end(), author.synonyms.begin(), author.synonyms.end());
    }
    return fields;
}

// How many fields differ; a different number of fields counts as all.
size_t fields_changed(const std::vector<std::string> &a, const std::vector<std::string> &b)
{
    // An added or lost field would shift all later ones, so an index-by-index comparison means
    // nothing. Nine fields against eight return 9, well over the one change that the sweep allows.
    if (a.size() != b.size())
        return std::max(a.size(), b.size());
    size_t changed = 0;
    for (size_t i = 0; i < a.size(); i++)
        changed += a[i] != b[i];
    return changed;
}

struct sweep_table {
    const char *file;
    bool author_table;
};

// Gives both readers one form for the sweeps. The problem flag is set on every call and the fields
// are returned whether or not there is a problem, so that callers can check that a broken table
// yields none. problem must not be null.
std::vector<std::string> fields_of(const sweep_table &t, const std::string &bytes, bool *problem)
{
    if (t.author_table) {
        disc::author_table table = disc::read_authtab(bytes, t.file);
        *problem = table.problem.has_value();
        return authtab_fields(table);
    }
    disc::idt_table table = disc::read_idt(bytes, t.file);
    *problem = table.problem.has_value();
    return idt_fields(table);
}

const sweep_table sweep_tables[] = {
    {"TLG0012.IDT", false}, {"LAT0690.IDT", false}, {"LAT0448.IDT", false}, {"AUTHTAB.DIR", true}};

} // namespace

// A table cut anywhere is reported, and gives no name.
TEST(DiscTables, EveryTruncatedTableIsAProblemWithoutNames)
{
    // Lengths run from 0 to one byte short of the full table, which is the one length that must be
    // accepted.
    for (const sweep_table &t : sweep_tables) {
        const std::string good = read_disc_file(t.file);
        for (size_t length = 0; length < good.size(); length++) {
            bool problem = false;
            std::vector<std::string> fields = fields_of(t, good.substr(0, length), &problem);
            EXPECT_TRUE(problem && fields.empty()) << t.file << " cut at " << length;
        }
    }
}

// A flipped bit either breaks the table (a problem, no names) or changes at
// most the one field that holds it: never a name beside it.
TEST(DiscTables, EveryBitFlipBreaksTheTableOrChangesOneFieldAtMost)
{
    for (const sweep_table &t : sweep_tables) {
        const std::string good = read_disc_file(t.file);
        bool problem = false;
        // The baseline for all flips of this file. If the unchanged table had a problem, its list
        // would be empty and the comparisons would be meaningless, hence the ASSERT.
        const std::vector<std::string> original = fields_of(t, good, &problem);
        ASSERT_FALSE(problem);
        size_t broken = 0;
        for (size_t at = 0; at < good.size(); at++) {
            for (int bit = 0; bit < 8; bit++) {
                std::string flipped = good;
                // The flip is made on a fresh copy, so exactly one bit differs from the good table
                // each time: bit 0 of "l" (0x6C) gives "m" (0x6D). The XOR yields an int, which is
                // cast back to char.
                flipped[at] = static_cast<char>(flipped[at] ^ (1 << bit));
                std::vector<std::string> fields = fields_of(t, flipped, &problem);
                if (problem) {
                    broken++;
                    EXPECT_TRUE(fields.empty()) << t.file << " byte " << at << " bit " << bit;
                } else {
                    // Zero changes are allowed too, as a flip may hit bytes that no compared field
                    // shows, such as the entry lengths that the reader doesn't require.
                    EXPECT_LE(fields_changed(original, fields), 1u) << t.file << " byte " << at << " bit " << bit;
                }
            }
        }
        EXPECT_GT(broken, 0u) << t.file; // the sweep reached the layout, not only the texts
    }
}
