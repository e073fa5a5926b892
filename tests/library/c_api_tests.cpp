// The C interface in process: its line records and disc tables against
// the C++ interface they are made from, its error codes and messages, and
// conversions whose input the converter stops reading early.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <unistd.h>

#include "morva/morva.h"
#include "morva/morva_c.h"

namespace {

// Reads the texts in this directory through the C functions and holds the results against the C++
// library's. For lines, gather is the callback that stores what the C side passes, from_c and
// from_cpp bring both kinds of record into seen_line, and cpp_lines supplies the expected list.
// Other tests compare JSON and converted text directly, or check the code, message and output
// pointer that a failed call leaves. The tests share only this path; those that write files make
// their own under scratch_path and remove them at the end.
const std::string disc_dir = MORVA_DISC_DIR;

// A scratch path of this process's own under the temporary directory, so
// that two runs of the tests at once keep out of each other's files.
// The process id goes before the extension, which the name keeps.
std::filesystem::path scratch_path(const std::string &name)
{
    // With process id 4711, "morva-c-api-big.txt" becomes "morva-c-api-big-4711.txt", and a name
    // without an extension just gets the number at its end. Nothing is created here; the caller
    // makes the file or directory.
    const std::filesystem::path given(name);
    const std::string own = given.stem().string() + "-" + std::to_string(getpid()) + given.extension().string();
    return std::filesystem::temp_directory_path() / own;
}

// A line's fields as the C interface gives them, compared with the C++ line.
struct seen_line {
    std::string urn, author_id, author_name, work_id, title, passage, text;
    bool head = false;
    // Name and value of each citation level, in the order the interface gives them; the order
    // counts in the comparison.
    std::vector<std::pair<std::string, std::string>> citation;
    // Compares every member, so a field added to the struct takes part at once and must be filled
    // by both from_c and from_cpp.
    bool operator==(const seen_line &) const = default;
};

// Copies everything into strings of its own, so the gathered lines do not depend on the C record
// once the callback has returned.
seen_line from_c(const morva_line *line)
{
    seen_line s;
    s.urn = morva_line_urn(line);
    s.author_id = morva_line_author_id(line);
    s.author_name = morva_line_author_name(line);
    s.work_id = morva_line_work_id(line);
    s.title = morva_line_title(line);
    s.passage = morva_line_passage(line);
    // The text comes with its length and is copied by it, so a zero byte inside it would not cut
    // the comparison short.
    size_t size = 0;
    const char *text = morva_line_text(line, &size);
    s.text.assign(text, size);
    // Only exactly 1 counts as a heading; another nonzero value would show up as a difference from
    // the C++ line.
    s.head = morva_line_head(line) == 1;
    for (size_t i = 0; i < morva_line_level_count(line); i++)
        s.citation.emplace_back(morva_line_level_name(line, i), morva_line_level_value(line, i));
    // Checked on each line read: the index just past the last level must give null. It is an
    // EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
    EXPECT_EQ(morva_line_level_name(line, morva_line_level_count(line)), nullptr);
    return s;
}

// The counterpart of from_c, and it must set the same fields, or equal lines would compare as
// different.
seen_line from_cpp(const libmorva::line &l)
{
    seen_line s;
    s.urn = l.urn;
    s.author_id = l.author_id;
    s.author_name = l.author_name;
    s.work_id = l.work_id;
    s.title = l.title;
    s.passage = l.passage;
    s.text = l.text;
    s.head = l.head;
    for (const libmorva::citation_level &level : l.citation)
        s.citation.emplace_back(level.name, level.value);
    return s;
}

// What a read passed to its callback; stop_after lines, then nonzero.
struct gathered {
    std::vector<seen_line> lines;
    // The default is a count no read reaches, so gather then asks for every line.
    size_t stop_after = SIZE_MAX;
};

// The context must point to a gathered. Lines are added to what it already holds, so each read
// that is compared needs a fresh one.
int gather(const morva_line *line, void *context)
{
    auto *g = static_cast<gathered *>(context);
    g->lines.push_back(from_c(line));
    // The line is stored before the count is tested: with stop_after 5 the fifth line is kept and
    // its call returns 1.
    return g->lines.size() >= g->stop_after ? 1 : 0;
}

std::vector<seen_line> cpp_lines(const std::string &path, const libmorva::line_options &how)
{
    std::vector<seen_line> lines;
    libmorva::read_lines(path, how, [&lines](const libmorva::line &l) { lines.push_back(from_cpp(l)); });
    return lines;
}

TEST(CLines, AreTheCppLinesOfTheFileInEachForm)
{
    // Each row pairs a C form constant with the C++ value it must match; the two are given
    // separately so that a wrong mapping between them shows.
    const struct {
        const char *file;
        int form;
        libmorva::text_form cpp_form;
        bool tables;
    } cases[] = {
        {"TLG0012.TXT", MORVA_FORM_NFC, libmorva::text_form::nfc, true},
        {"LAT0690.TXT", MORVA_FORM_NFD, libmorva::text_form::nfd, true},
        {"LAT0448.TXT", MORVA_FORM_RAW, libmorva::text_form::raw, false},
    };
    for (const auto &c : cases) {
        morva_line_options how = MORVA_LINE_OPTIONS_INIT;
        how.form = c.form;
        // No tables is a null pointer in C and an empty string in C++; both sides must be set
        // alike for the lines to be equal.
        how.tables = c.tables ? disc_dir.c_str() : nullptr;
        gathered got;
        const std::string path = disc_dir + "/" + c.file;
        ASSERT_EQ(morva_read_lines(path.c_str(), &how, gather, &got), MORVA_OK) << morva_error_message();
        libmorva::line_options cpp;
        cpp.form = c.cpp_form;
        cpp.tables = c.tables ? disc_dir : "";
        const std::vector<seen_line> expected = cpp_lines(path, cpp);
        // Keeps the comparison from passing on two empty or nearly empty lists.
        EXPECT_GT(expected.size(), 1000u) << c.file;
        EXPECT_EQ(got.lines, expected) << c.file;
        // Titles come from the tables, so the first line must have one exactly when tables were
        // given.
        EXPECT_EQ(got.lines.front().title.empty(), !c.tables) << c.file;
    }
}

// Checks against values written out here and not against the C++ reader, so a mistake that both
// interfaces share is caught as well.
TEST(CLines, TheIliadsFirstLineHasItsCitationNamed)
{
    gathered got;
    morva_line_options how = MORVA_LINE_OPTIONS_INIT;
    how.tables = disc_dir.c_str();
    ASSERT_EQ(morva_read_lines((disc_dir + "/TLG0012.TXT").c_str(), &how, gather, &got), MORVA_OK);
    const auto first = std::find_if(got.lines.begin(), got.lines.end(), [](const seen_line &l) {
        return l.urn == "urn:cts:greekLit:tlg0012.tlg001:1.1";
    });
    // Must end the test on failure, since the iterator is dereferenced below.
    ASSERT_NE(first, got.lines.end());
    EXPECT_EQ(first->text, "μῆνιν ἄειδε θεὰ Πηληϊάδεω Ἀχιλῆος");
    EXPECT_EQ(first->citation, (std::vector<std::pair<std::string, std::string>>{{"Book", "1"}, {"line", "1"}}));
    EXPECT_EQ(first->author_name, "Homerus Epic.");
    EXPECT_FALSE(first->head);
}

TEST(CLines, ByUnitAreTheCppUnits)
{
    morva_line_options how = MORVA_LINE_OPTIONS_INIT;
    how.tables = disc_dir.c_str();
    how.unit = "chapter";
    gathered got;
    const std::string path = disc_dir + "/LAT0448.TXT";
    ASSERT_EQ(morva_read_lines(path.c_str(), &how, gather, &got), MORVA_OK) << morva_error_message();
    libmorva::line_options cpp;
    cpp.tables = disc_dir;
    cpp.unit = "chapter";
    const std::vector<seen_line> units = cpp_lines(path, cpp);
    // The same options without the unit give the plain lines for the count below; units was read
    // before this change.
    cpp.unit.clear();
    EXPECT_EQ(got.lines, units);
    // If the unit were ignored on both sides, the lists would still be equal. Requiring fewer than
    // half as many units as lines rules that out.
    EXPECT_LT(units.size() * 2, cpp_lines(path, cpp).size());
    // A chapter is cited down to the chapter, book and chapter; a heading
    // stays a line.
    for (const seen_line &unit : units)
        EXPECT_EQ(unit.citation.size(), unit.head ? 3u : 2u) << unit.urn;
}

TEST(CLines, OfADiscAreTheLinesOfItsFilesInTurn)
{
    gathered got;
    // Null options are expected to read with the disc's own tables, which is why the C++ side
    // names the disc as its tables.
    ASSERT_EQ(morva_disc_read_lines(disc_dir.c_str(), nullptr, gather, &got), MORVA_OK) << morva_error_message();
    std::vector<seen_line> expected;
    libmorva::line_options cpp;
    cpp.tables = disc_dir;
    // The order of disc_text_files is the order expected of the disc read. The lines may be moved
    // from because each list is a temporary.
    for (const std::string &name : libmorva::disc_text_files(disc_dir))
        for (seen_line &l : cpp_lines(disc_dir + "/" + name, cpp))
            expected.push_back(std::move(l));
    EXPECT_EQ(got.lines, expected);
}

TEST(CLines, ACallbackThatStopsGetsNoMoreAndTheNextReadRuns)
{
    gathered first;
    first.stop_after = 5;
    // Stopping has a code of its own, apart from success and from the errors.
    EXPECT_EQ(morva_disc_read_lines(disc_dir.c_str(), nullptr, gather, &first), MORVA_STOPPED);
    EXPECT_EQ(first.lines.size(), 5u);
    // The disc's first file, from its beginning.
    gathered again;
    // A single file is told where the tables are, while the disc read above found them with null
    // options; without this the lines would differ.
    morva_line_options how = MORVA_LINE_OPTIONS_INIT;
    how.tables = disc_dir.c_str();
    const std::string first_file = disc_dir + "/" + libmorva::disc_text_files(disc_dir).front();
    ASSERT_EQ(morva_read_lines(first_file.c_str(), &how, gather, &again), MORVA_OK);
    // Guards the begin() + 5 in the comparison, which would run past the end of a shorter list.
    ASSERT_GE(again.lines.size(), 5u);
    EXPECT_EQ(std::vector<seen_line>(again.lines.begin(), again.lines.begin() + 5), first.lines);
}

TEST(CLines, ErrorsAreCodesWithMessagesNamingTheCause)
{
    const std::filesystem::path scratch = scratch_path("morva-c-api-errors");
    std::filesystem::create_directories(scratch);
    // The copy gets a name that says no language, for the read at the end of this test.
    // Overwriting lets it succeed over a file left by an earlier run with the same process id.
    std::filesystem::copy_file(disc_dir + "/LAT0690.TXT", scratch / "vergil.txt",
                               std::filesystem::copy_options::overwrite_existing);
    const std::string iliad = disc_dir + "/TLG0012.TXT", renamed = (scratch / "vergil.txt").string();
    const char *bad_word[] = {"-Q"};
    const char *null_word[] = {nullptr};
    const std::string nowhere = disc_dir + "/nowhere";
    struct error_case {
        const char *what;
        std::string path;
        morva_line_options how;
        morva_line_callback each;
        int code;
        // A part that the message must contain, not the whole of it.
        std::string message;
    };
    // The options written out in braces go by position: the second value is the form, the third
    // and fourth the option words and their count, the fifth the tables. A change to the order of
    // the struct's fields must be followed here.
    const error_case cases[] = {
        {"missing file", disc_dir + "/TLG9999.TXT", MORVA_LINE_OPTIONS_INIT, gather, MORVA_ERROR_FILE, "TLG9999.TXT"},
        {"a directory", disc_dir, MORVA_LINE_OPTIONS_INIT, gather, MORVA_ERROR_FILE, "Is a directory"},
        {"missing tables", iliad, {0, 0, nullptr, 0, nowhere.c_str(), nullptr}, gather, MORVA_ERROR_FILE, "nowhere"},
        {"unknown option", iliad, {0, 0, bad_word, 1, nullptr, nullptr}, gather, MORVA_ERROR_OPTIONS, "-Q"},
        {"null option word", iliad, {0, 0, null_word, 1, nullptr, nullptr}, gather, MORVA_ERROR_ARGUMENT, "null"},
        {"form out of range", iliad, {0, 7, nullptr, 0, nullptr, nullptr}, gather, MORVA_ERROR_ARGUMENT, "range"},
        {"null callback", iliad, MORVA_LINE_OPTIONS_INIT, nullptr, MORVA_ERROR_ARGUMENT, "callback"},
    };
    for (const error_case &c : cases) {
        gathered got;
        EXPECT_EQ(morva_read_lines(c.path.c_str(), &c.how, c.each, &got), c.code) << c.what;
        EXPECT_NE(std::string(morva_error_message()).find(c.message), std::string::npos)
            << c.what << ": " << morva_error_message();
        // A call that fails must do so before it passes any line to the callback.
        EXPECT_TRUE(got.lines.empty()) << c.what;
    }
    // The same file read as Latin, said so.
    morva_line_options latin = MORVA_LINE_OPTIONS_INIT;
    latin.language = MORVA_LATIN;
    gathered got;
    EXPECT_EQ(morva_read_lines(renamed.c_str(), &latin, gather, &got), MORVA_OK);
    // rfind with position 0 can match only at the start, so a result of 0 means that the URN
    // begins with this text.
    EXPECT_EQ(got.lines.front().urn.rfind("urn:cts:latinLit:phi0690.", 0), 0u);
    // The failures above left messages, so this also shows that a successful read clears the last
    // one.
    EXPECT_STREQ(morva_error_message(), "");
    std::filesystem::remove_all(scratch);
}

// A file whose name says no language gets the one that morva-corpus would
// give it (the catalogue's rule: here by its text), and so the records of
// the file under its disc name; the disc's catalogue says so too.
TEST(CLines, AFileNamedForNoLanguageIsJudgedAsMorvaCorpusJudgesIt)
{
    const std::filesystem::path scratch = scratch_path("morva-c-api-renamed");
    // Clears what an earlier run may have left: copy_file below fails if its target exists, and
    // the catalogue is to cover just the two copies.
    std::filesystem::remove_all(scratch);
    std::filesystem::create_directories(scratch);
    const struct {
        const char *disc_name, *renamed, *urn_start, *language;
    } cases[] = {
        {"LAT0690.TXT", "VERGIL.TXT", "urn:cts:latinLit:phi0690.", "\"language\": \"Latin\""},
        {"TLG0012.TXT", "HOMER.TXT", "urn:cts:greekLit:tlg0012.", "\"language\": \"Greek\""},
    };
    for (const auto &c : cases) {
        const std::filesystem::path renamed = scratch / c.renamed;
        std::filesystem::copy_file(disc_dir + "/" + c.disc_name, renamed);
        gathered got, expected;
        ASSERT_EQ(morva_read_lines(renamed.c_str(), nullptr, gather, &got), MORVA_OK) << morva_error_message();
        const std::string original = disc_dir + "/" + c.disc_name;
        // Both reads use null options, so the name of the file is the only difference between
        // them.
        ASSERT_EQ(morva_read_lines(original.c_str(), nullptr, gather, &expected), MORVA_OK);
        ASSERT_FALSE(got.lines.empty()) << c.renamed;
        EXPECT_EQ(got.lines.front().urn.rfind(c.urn_start, 0), 0u) << got.lines.front().urn;
        EXPECT_EQ(got.lines, expected.lines) << c.renamed;
    }
    char *json = nullptr;
    ASSERT_EQ(morva_disc_catalogue_json(scratch.c_str(), &json), MORVA_OK) << morva_error_message();
    const std::string catalogue(json);
    // The JSON belongs to the caller and is released with morva_free_text, so it is copied into a
    // string first.
    morva_free_text(json);
    for (const auto &c : cases)
        EXPECT_NE(catalogue.find(c.language), std::string::npos) << catalogue;
    // The searches above would pass if a file were also listed with no language found; this word
    // must not occur anywhere in the catalogue.
    EXPECT_EQ(catalogue.find("unknown"), std::string::npos) << catalogue;
    std::filesystem::remove_all(scratch);
}

TEST(CLines, WhatTheReadReportsIsItsMessages)
{
    const std::filesystem::path scratch = scratch_path("morva-c-api-messages");
    std::filesystem::create_directories(scratch);
    // The text has no citation before it, so there is nothing to cite the line by. The unnamed
    // stream is closed at the end of the statement, so the file is complete before it is read.
    std::ofstream(scratch / "TLG0001.TXT") << "MH=NIN A)/EIDE\n";
    gathered got;
    // Text left out is no error: the read returns MORVA_OK without passing a line, and says what
    // it dropped in morva_read_messages, not in the error message.
    EXPECT_EQ(morva_read_lines((scratch / "TLG0001.TXT").c_str(), nullptr, gather, &got), MORVA_OK);
    EXPECT_TRUE(got.lines.empty());
    EXPECT_NE(std::string(morva_read_messages()).find("before the first citation are left out"), std::string::npos)
        << morva_read_messages();
    std::filesystem::remove_all(scratch);
}

TEST(CDisc, TablesAndCatalogueAreTheCppJson)
{
    char *json = nullptr;
    ASSERT_EQ(morva_disc_tables_json(disc_dir.c_str(), &json), MORVA_OK);
    // One side is a std::string, so the contents are compared and not the pointers.
    EXPECT_EQ(json, libmorva::disc_tables_json(disc_dir));
    // Released before the pointer is used again for the catalogue, which would otherwise lose the
    // first text.
    morva_free_text(json);
    ASSERT_EQ(morva_disc_catalogue_json(disc_dir.c_str(), &json), MORVA_OK);
    EXPECT_EQ(json, libmorva::disc_catalogue_json(disc_dir));
    EXPECT_NE(std::string(json).find("\"Ilias\""), std::string::npos);
    morva_free_text(json);
    // A value that is neither null nor a real address, so the null found afterwards must have been
    // set by the failing call. It must not be read or freed.
    json = reinterpret_cast<char *>(1);
    EXPECT_EQ(morva_disc_catalogue_json((disc_dir + "/nowhere").c_str(), &json), MORVA_ERROR_FILE);
    EXPECT_EQ(json, nullptr);
    EXPECT_NE(std::string(morva_error_message()).find("nowhere"), std::string::npos);
    // With no place to put the result, the call must return an argument error and not write
    // through the null pointer.
    EXPECT_EQ(morva_disc_tables_json(disc_dir.c_str(), nullptr), MORVA_ERROR_ARGUMENT);
}

// The converter reads a buffer's chunks from the buffer itself: options
// refused by its reader convert nothing, and the bytes convert as the
// file that holds them.
TEST(CConvert, RefusedOptionsConvertNothingAndBytesEqualTheFile)
{
    std::string big;
    // Adds whole lines until the text has at least 8 << 20 = 8388608 bytes, so it ends with a
    // complete line a little beyond that.
    while (big.size() < (8u << 20))
        big += "~a~1~b~1~z~1 MH=NIN A)/EIDE QEA\\ PHLHI+A/DEW *)AXILH=OS\n";
    const std::string too_long(253, 'e');
    const char *refused[] = {"-e", too_long.c_str()};
    morva_conversion *c = nullptr;
    EXPECT_EQ(morva_convert(big.data(), big.size(), refused, 2, &c), MORVA_ERROR_OPTIONS);
    // A refused call leaves no conversion behind, so there is nothing to free here.
    EXPECT_EQ(c, nullptr);
    // The same bytes given and read from a file convert alike.
    const std::filesystem::path file = scratch_path("morva-c-api-big.txt");
    // Written in binary so that the file holds exactly the bytes of the buffer, and closed at the
    // end of the statement, before it is read.
    std::ofstream(file, std::ios::binary) << big;
    morva_conversion *from_bytes = nullptr, *from_file = nullptr;
    ASSERT_EQ(morva_convert(big.data(), big.size(), nullptr, 0, &from_bytes), MORVA_OK);
    ASSERT_EQ(morva_convert_file(file.c_str(), nullptr, 0, &from_file), MORVA_OK);
    size_t a = 0, b = 0;
    const std::string bytes_text(morva_text(from_bytes, &a), a), file_text(morva_text(from_file, &b), b);
    EXPECT_GT(a, big.size());
    EXPECT_EQ(bytes_text, file_text);
    // Each successful conversion belongs to the caller and needs its own morva_free, here once the
    // texts have been copied and compared.
    morva_free(from_bytes);
    morva_free(from_file);
    std::filesystem::remove(file);
}

// The text handed to a sink comes in the calling thread, in pieces (the
// converter's writes) that joined are the text of the gathered
// conversion, with the same messages; of a buffer as of a file.
TEST(CppConvert, ASinkGetsTheGatheredTextInPiecesInTheCallingThread)
{
    std::string big;
    while (big.size() < (4u << 20))
        big += "~a~1~b~1~z~1 MH=NIN A)/EIDE QEA\\ PHLHI+A/DEW *)AXILH=OS #20\n";
    const std::filesystem::path file = scratch_path("morva-cpp-sink.txt");
    std::ofstream(file, std::ios::binary) << big;
    for (const std::vector<std::string> &options : {std::vector<std::string>{}, {"--nfc", "-y", "-z"}, {"-V"}}) {
        // Converted once without a sink for each set of options, as the reference for both the
        // buffer and the file.
        const libmorva::conversion gathered = libmorva::convert(big, options);
        for (const bool from_file : {false, true}) {
            std::string joined;
            size_t pieces = 0;
            bool elsewhere = false;
            const std::thread::id caller = std::this_thread::get_id();
            const auto take = [&](std::string_view piece) {
                joined.append(piece);
                pieces++;
                // Stays true once set, so a single piece delivered in another thread is enough to
                // fail the check below.
                elsewhere = elsewhere || std::this_thread::get_id() != caller;
            };
            const libmorva::conversion streamed =
                from_file ? libmorva::convert_file(file, options, take) : libmorva::convert(big, options, take);
            EXPECT_EQ(streamed.status, gathered.status);
            // With a sink the text goes only there; the returned conversion keeps the status and
            // messages but no second copy.
            EXPECT_TRUE(streamed.text.empty());
            EXPECT_EQ(streamed.messages, gathered.messages);
            EXPECT_EQ(joined, gathered.text) << options.size() << " options, from a file: " << from_file;
            // A sink handed the whole text in one call would pass the comparison of the joined
            // text, but not this.
            EXPECT_GT(pieces, 1u);
            EXPECT_FALSE(elsewhere);
        }
    }
    std::filesystem::remove(file);
}

} // namespace
