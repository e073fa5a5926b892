// The exports' writers on names and texts that a disc may bring: XML and
// JSON specials, control bytes and bytes that are no UTF-8 are escaped,
// replaced or refused, never written raw; the TSV escape is reversible;
// and the passage of a level follows the documented mapping.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "catalogue.h"
#include "export.h"
#include "line_scan.h"
#include "text_escapes.h"

namespace {

using namespace exporter;

// What a writer wrote, through a memory stream.
class memory_output {
public:
    memory_output() : file_(open_memstream(&data_, &size_)) {}
    ~memory_output()
    {
        std::fclose(file_);
        std::free(data_);
    }
    std::FILE *file() { return file_; }
    std::string text()
    {
        std::fflush(file_);
        return std::string(data_, size_);
    }

private:
    char *data_ = nullptr;
    size_t size_ = 0;
    std::FILE *file_;
};

work_names names_with(const std::string &author, const std::string &title)
{
    work_names names;
    names.author_id = "0012";
    names.work_id = "001";
    names.author_name = author;
    names.title = title;
    names.levels = {{3, "book"}, {4, "line"}};
    return names;
}

cited_record record_with(const std::string &text, bool heading = false)
{
    cited_record r;
    r.values = {"1", heading ? "t" : "1"};
    r.passage = heading ? "1.t" : "1.1";
    r.urn = "urn:cts:greekLit:tlg0012.tlg001:" + r.passage;
    r.text = text;
    r.heading = heading;
    return r;
}

// The JSON string that follows "key": in line, as it is written (escapes
// and all), or "" when there is none.
std::string written_string_of(const std::string &line, const std::string &key)
{
    const size_t start = line.find("\"" + key + "\":\"");
    if (start == std::string::npos)
        return "";
    size_t end = start + key.size() + 4;
    while (end < line.size() && line[end] != '"')
        end += line[end] == '\\' ? 2 : 1;
    return line.substr(start + key.size() + 3, end + 1 - (start + key.size() + 3));
}

// Names come from the disc's tables and may hold anything; a line's text
// comes from the converter, which writes well-formed UTF-8 only (what the
// agreement harness and the fuzz target check), so a text is given only
// the cases that are well-formed.
TEST(ExportWriters, JsonlEscapesSpecialsAndControlBytesAndReplacesBrokenUtf8)
{
    const struct {
        std::string name, expected; // the name, and what a JSON reader gets back
    } cases[] = {
        {"Homerus \"Epic.\"", "Homerus \"Epic.\""},
        {"back\\slash </script> & co", "back\\slash </script> & co"},
        {"tab\there\nline\rcr\x01\x1f\x7f", "tab\there\nline\rcr\x01\x1f\x7f"},
        // Escapes that JSON also has in a short form: written alike in a
        // name and in a text.
        {"back\bspace \"form\ffeed\"", "back\bspace \"form\ffeed\""},
        {"cut \xCE", "cut \xEF\xBF\xBD"},          // a character cut short
        {"stray \xFF\xFE!", "stray \xEF\xBF\xBD\xEF\xBF\xBD!"},
        {"overlong \xC0\xAF", "overlong \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xCE\xBC\xE1\xBF\x86\xCE\xBD\xCE\xB9\xCE\xBD", "\xCE\xBC\xE1\xBF\x86\xCE\xBD\xCE\xB9\xCE\xBD"},
        // Specials after the first 16 bytes, in the last, partial vector.
        {"0123456789abcdef\"", "0123456789abcdef\""},
        {"0123456789abcdefghij\\\x1f", "0123456789abcdefghij\\\x1f"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        memory_output out;
        const auto writer = jsonl_writer(out.file(), {"TLG0012.TXT", language::greek});
        ASSERT_TRUE(writer->begin_work(names_with(c.name, c.name))) << writer->problem();
        const bool well_formed = c.name == c.expected;
        ASSERT_TRUE(writer->record(record_with(well_formed ? c.name : "x"))) << writer->problem();
        ASSERT_TRUE(writer->end_work()) << writer->problem();
        const std::string line = out.text();
        ASSERT_EQ(line.find('\n'), line.size() - 1) << "one record, one line";
        const auto record = nlohmann::ordered_json::parse(line);
        EXPECT_EQ(record["author"]["name"], c.expected);
        EXPECT_EQ(record["work"]["title"], c.expected);
        EXPECT_EQ(record["text"], well_formed ? c.expected : "x");
        // The same bytes, the same escapes, whether a name or a text.
        if (well_formed) {
            ASSERT_NE(written_string_of(line, "text"), "");
            EXPECT_EQ(written_string_of(line, "name"), written_string_of(line, "text"));
            EXPECT_EQ(written_string_of(line, "title"), written_string_of(line, "text"));
        }
    }
    // A URN that is not the work's and the record's passage is written as
    // it is, escaped.
    memory_output out;
    const auto writer = jsonl_writer(out.file(), {"TLG0012.TXT", language::greek});
    ASSERT_TRUE(writer->begin_work(names_with("Homerus", "Ilias"))) << writer->problem();
    const std::string text = "x"; // the record's text is a view of it
    cited_record other = record_with(text);
    other.urn = "urn:cts:greekLit:tlg0012.tlg002:\"1.1\"";
    ASSERT_TRUE(writer->record(other)) << writer->problem();
    ASSERT_TRUE(writer->record(record_with(text))) << writer->problem();
    ASSERT_TRUE(writer->end_work()) << writer->problem();
    std::istringstream lines(out.text());
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(nlohmann::ordered_json::parse(line)["urn"], other.urn);
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(nlohmann::ordered_json::parse(line)["urn"], "urn:cts:greekLit:tlg0012.tlg001:1.1");
}

// A line's text as XML element content, byte by byte: what
// put_xml_line_text must write, or "refused" for a control character that
// XML cannot hold.
std::string xml_line_text_by_bytes(const std::string &text)
{
    std::string xml;
    for (const char c : text) {
        if (c == '&' || c == '<' || c == '>')
            xml += c == '&' ? "&amp;" : c == '<' ? "&lt;" : "&gt;";
        else if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r')
            return "refused";
        else
            xml += c;
    }
    return xml;
}

// The escapes of a line's text and of a TSV field scan it 16 bytes at a
// time (XML's first with each of its wider vector scans), store whole
// vectors and take the last bytes from a window (or, in a text that needs
// no escape before them, from its last 16 bytes stored again where they
// end; XML's wider scans by a masked load, or the last vector of the
// text, or not at all): every special byte at every place of texts of
// every length around the vector's, and no special at all, with UTF-8
// characters about it, alone or after a tab at the start (which XML
// writes as itself, and JSON and TSV escape), is escaped as the escape of
// names (which looks at each byte; for TSV the catalogue's) escapes it,
// and nothing before or after the text is read or written (the text and
// the output have no room to spare, which the sanitizers check).
TEST(ExportWriters, LineTextEscapesAgreeWithTheByteByByteEscapesAtEveryPlace)
{
    const std::string specials[] = {"", "\"", "\\", "\x01", "\x1f", "\n", "\t", "\r", "\f", "&", "<", ">", "\x7f"};
    const std::string fillers[] = {"a", "\xCE\xBC", "\xE1\xBF\x86"};
    // Every length about the vectors of 16 and 32 bytes, and some about
    // those of 64 and two of them.
    std::vector<size_t> lengths;
    for (size_t length = 0; length <= 40; length++)
        lengths.push_back(length);
    for (const size_t length : {62, 63, 64, 65, 66, 95, 96, 97, 127, 128, 129, 130})
        lengths.push_back(length);
    // The XML escape with each vector scan the processor runs, the widest
    // last (which stays in use after the test), and with none.
    std::vector<text_kernel> scans;
    for (const text_kernel kernel : {text_kernel::off, text_kernel::sse4, text_kernel::avx2, text_kernel::avx512,
                                     text_kernel::avx512vbmi2})
        if (use_xml_line_scan(kernel))
            scans.push_back(kernel);
    ASSERT_GE(scans.size(), 2u) << "no vector scan to compare with the escape's own";
    for (const std::string &filler : fillers)
        for (const size_t length : lengths)
            for (const std::string &special : specials)
                for (size_t at = 0; at <= length; at++)
                    for (const bool tab_first : {false, true}) {
                        std::string text;
                        while (text.size() < length)
                            text += filler;
                        text.resize(length - length % filler.size());
                        const size_t place = std::min(at - at % filler.size(), text.size());
                        text.insert(place, special);
                        if (tab_first)
                            text.insert(0, "\t");
                        const std::vector<char> exact(text.begin(), text.end());
                        const std::string_view view(exact.data(), exact.size());
                        SCOPED_TRACE(testing::Message() << "filler " << filler.size() << " length " << length
                                                        << " special " << static_cast<int>(special[0]) << " at " << place
                                                        << (tab_first ? " after a tab" : ""));
                        std::string json_by_bytes;
                        append_json_string(json_by_bytes, text);
                        std::vector<char> out(json_text_room(text.size()));
                        const char *json_end = put_json_text(out.data(), view);
                        EXPECT_EQ(std::string(out.data(), static_cast<size_t>(json_end - out.data())), json_by_bytes);
                        for (const text_kernel scan : scans) {
                            SCOPED_TRACE(text_kernel_name(scan));
                            use_xml_line_scan(scan);
                            out.assign(xml_text_room(text.size()), '\0');
                            const char *xml_end = put_xml_line_text(out.data(), view);
                            EXPECT_EQ(xml_end == nullptr ? "refused"
                                                         : std::string(out.data(), static_cast<size_t>(xml_end - out.data())),
                                      xml_line_text_by_bytes(text));
                        }
                        out.assign(tsv_field_room(text.size()), '\0');
                        const char *tsv_end = put_tsv_field(out.data(), view);
                        EXPECT_EQ(std::string(out.data(), static_cast<size_t>(tsv_end - out.data())), disc::tsv_field(text));
                    }
}

TEST(ExportWriters, TeiEscapesSpecialsAndRefusesWhatXmlCannotHold)
{
    {
        memory_output out;
        const auto writer = tei_writer(out.file(), {"TLG0012.TXT", language::greek});
        ASSERT_TRUE(writer->begin_work(names_with("A & B <C>", "\"Ilias\""))) << writer->problem();
        ASSERT_TRUE(writer->record(record_with("x < y & \fz", true))) << writer->problem();
        ASSERT_TRUE(writer->record(record_with("0123456789abcdefgh<i&"))) << writer->problem();
        // A lowest value that is no plain XML is escaped in place of the
        // copy that a plain one gets.
        cited_record odd = record_with("x");
        odd.values.back() = "2a\"&<b";
        odd.passage = "1.2a\"&<b";
        ASSERT_TRUE(writer->record(odd)) << writer->problem();
        ASSERT_TRUE(writer->record(record_with("y"))) << writer->problem();
        ASSERT_TRUE(writer->end_work()) << writer->problem();
        const std::string xml = out.text();
        EXPECT_NE(xml.find("<author>A &amp; B &lt;C&gt;</author>"), std::string::npos);
        EXPECT_NE(xml.find("<title>&quot;Ilias&quot;</title>"), std::string::npos);
        EXPECT_NE(xml.find("<head>x &lt; y &amp; <pb/>z</head>"), std::string::npos) << "a form feed is a page break";
        EXPECT_NE(xml.find(">0123456789abcdefgh&lt;i&amp;</l>"), std::string::npos) << "specials after 16 bytes";
        EXPECT_NE(xml.find("<l n=\"2a&quot;&amp;&lt;b\">x</l>\n<l n=\"1\">y</l>"), std::string::npos) << xml;
    }
    const struct {
        const char *what;
        std::string author, title, text, complaint;
    } refused[] = {
        {"a control byte in the title", "Homerus", "Ilias\x01", "x", "the work's title holds a control character"},
        {"a control byte in the author", "Homer\x1b", "Ilias", "x", "the author's name holds a control character"},
        {"a control byte in a line", "Homerus", "Ilias", "a\x02" "b", "the text of 1.1 holds a control character"},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.what);
        memory_output out;
        const auto writer = tei_writer(out.file(), {"TLG0012.TXT", language::greek});
        const bool written = writer->begin_work(names_with(c.author, c.title)) && writer->record(record_with(c.text));
        EXPECT_FALSE(written);
        EXPECT_NE(writer->problem().find(c.complaint), std::string::npos) << writer->problem();
        EXPECT_EQ(out.text().find_first_of("\x01\x02\x1b"), std::string::npos) << "nothing written raw";
    }
}

// Undoes the four escapes of a TSV field, as a reader of the file does.
std::string unescaped(const std::string &field)
{
    std::string out;
    for (size_t i = 0; i < field.size(); i++) {
        if (field[i] == '\\' && i + 1 < field.size()) {
            const char next = field[++i];
            out += next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next;
        } else {
            out += field[i];
        }
    }
    return out;
}

TEST(ExportWriters, TsvEscapeIsReversibleAndKeepsARowOnOneLine)
{
    for (const std::string text : {"plain", "a\tb", "a\nb", "a\rb", "back\\slash", "\\t is not a tab", "\\\\\t\n\r",
                                   "ends in \\", "\t\t", ""}) {
        const std::string field = disc::tsv_field(text);
        EXPECT_EQ(field.find_first_of("\t\n\r"), std::string::npos) << field;
        EXPECT_EQ(unescaped(field), text) << field;
    }
}

TEST(ExportWriters, PassageValuesOfEmptyZeroLetteredAndHeadingLevels)
{
    const struct {
        int32_t number;
        const char *text;
        bool heading_lowest;
        const char *value;
    } cases[] = {
        {1, "", false, "1"},   {14, "a", false, "14a"}, {0, "", false, "0"},
        {0, "t", false, "t"},  {1, "t", true, "t"},     {62, "b", false, "62b"},
        {0, "", true, "0"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(level_value({c.number, c.text}, c.heading_lowest), c.value) << c.number << c.text;
    EXPECT_EQ(work_urn(language::latin, names_with("", "")), "urn:cts:latinLit:phi0012.phi001");
    work_names short_ids = names_with("", "");
    short_ids.author_id = "12";
    short_ids.work_id = "3";
    EXPECT_EQ(work_urn(language::greek, short_ids), "urn:cts:greekLit:tlg0012.tlg003");
}

// cite_levels keeps the values of the levels that did not change since the
// record before: whatever changes from line to line (the lowest level, an
// outer one, a letter, the heading flag, the depth of a unit), a reused
// record is cited as a fresh one is.
TEST(ExportWriters, CitationsMadeAgainOnlyWhereTheyChangeEqualFreshOnes)
{
    work_names names = names_with("", "");
    names.levels = {{2, "book"}, {3, "chapter"}, {4, "line"}};
    const std::string urn = work_urn(language::greek, names);
    const struct {
        int32_t x, y, z;
        const char *z_text;
        bool heading;
        size_t depth;
    } lines[] = {
        {1, 1, 1, "", false, 3}, {1, 1, 2, "", false, 3},  {1, 1, 2, "a", false, 3}, {1, 1, 2, "a", false, 3},
        {1, 1, 0, "t", true, 3}, {1, 1, 1, "t", false, 3}, {1, 2, 1, "", false, 3},  {2, 2, 1, "", false, 3},
        {2, 2, 1, "", false, 2}, {2, 3, 10, "", false, 2}, {2, 3, 11, "", false, 3}, {0, 3, 11, "", false, 3},
        {0, 3, 11, "", false, 1}, {0, 0, 0, "", false, 3}, {12, 3, 0, "", true, 3}, {12, 3, 0, "", false, 3},
        {12, 3, 3, "t", false, 3}, {12, 3, 3, "t", true, 3}, {12, 3, 3, "t", false, 3},
        // Next lines: the last digit moves on, a 9 carries, a heading or a
        // text between, one level up or down at once.
        {12, 3, 8, "", false, 3}, {12, 3, 9, "", false, 3}, {12, 3, 10, "", false, 3}, {12, 3, 11, "", true, 3},
        {12, 3, 12, "", false, 3}, {12, 3, 13, "b", false, 3}, {12, 3, 14, "b", false, 3}, {12, 3, 15, "", false, 3},
        {12, 3, 98, "", false, 3}, {12, 3, 99, "", false, 3}, {12, 3, 100, "", false, 3}, {12, 3, 101, "", false, 3},
        {12, 4, 102, "", false, 3}, {12, 4, 103, "", false, 2}, {12, 4, 0, "", false, 3}, {12, 4, 1, "", false, 3},
        {12, 4, 2, "", false, 3}, {12, 4, 1999, "", false, 3}, {12, 4, 2000, "", false, 3}, {12, 4, 2001, "", false, 3},
    };
    cited_record reused;
    // As the records layer gives them: in sequence, with the hint where
    // only z moved since the line before.
    uint64_t sequence = 0;
    const auto *before = std::begin(lines);
    for (const auto &l : lines) {
        records::line_record line;
        line.levels[2] = {l.x, ""};
        line.levels[3] = {l.y, ""};
        line.levels[4] = {l.z, l.z_text};
        line.heading = l.heading;
        line.sequence = ++sequence;
        line.lowest_only = sequence > 1 && before->x == l.x && before->y == l.y;
        before = &l;
        const cited_record fresh = cite(language::greek, names, line, l.depth);
        cite_levels(line, names, urn, l.depth, reused);
        SCOPED_TRACE(fresh.urn);
        EXPECT_EQ(reused.values, fresh.values);
        EXPECT_EQ(reused.passage, fresh.passage);
        EXPECT_EQ(reused.urn, fresh.urn);
        EXPECT_EQ(reused.heading, l.heading);
    }
}

// A citation whose values need escapes (level texts come from the ID
// codes and may hold anything) is escaped in the citation, the passage
// and the URN alike.
TEST(ExportWriters, JsonlEscapesACitationThatNeedsIt)
{
    memory_output out;
    const auto writer = jsonl_writer(out.file(), {"TLG0012.TXT", language::greek});
    ASSERT_TRUE(writer->begin_work(names_with("Homerus", "Ilias"))) << writer->problem();
    const std::string text = "x";
    cited_record r = record_with(text);
    r.values = {"1", "2\"\x01\xCE"};
    r.passage = "1." + r.values[1];
    r.urn = "urn:cts:greekLit:tlg0012.tlg001:" + r.passage;
    ASSERT_TRUE(writer->record(r)) << writer->problem();
    ASSERT_TRUE(writer->record(record_with(text))) << writer->problem();
    ASSERT_TRUE(writer->end_work()) << writer->problem();
    std::istringstream lines(out.text());
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    const auto escaped = nlohmann::ordered_json::parse(line);
    EXPECT_EQ(escaped["citation"]["line"], "2\"\x01\xEF\xBF\xBD");
    EXPECT_EQ(escaped["passage"], "1.2\"\x01\xEF\xBF\xBD");
    EXPECT_EQ(escaped["urn"], "urn:cts:greekLit:tlg0012.tlg001:1.2\"\x01\xEF\xBF\xBD");
    ASSERT_TRUE(std::getline(lines, line));
    const auto plain = nlohmann::ordered_json::parse(line);
    EXPECT_EQ(plain["citation"]["line"], "1");
    EXPECT_EQ(plain["passage"], "1.1");
}

// A work's records one after another through one writer, as the
// exports give them: the parts of a record that stay while the upper
// levels do are made once and kept (with a lowest value of one length in
// its places, for the records that are no headings), and whatever changes
// from one record to the next (the lowest value and its length, an upper
// value, the heading flag, the number of values, a value that needs an
// escape, a URN or passage that is not the values joined) is written as
// the record says: each line is, byte for byte, the record's object as
// nlohmann-json writes it, whichever way the writer took.
TEST(ExportWriters, JsonlRecordsInARowSayWhatEachRecordSays)
{
    const std::string work = "urn:cts:greekLit:tlg0012.tlg001:";
    const struct {
        std::vector<std::string> values;
        bool heading;
        std::string passage, urn; // "" for the values joined, and the work's URN and it
    } rows[] = {
        {{"1", "t"}, true, "", ""},
        {{"1", "1"}, false, "", ""},
        {{"1", "2"}, false, "", ""},
        {{"1", "10"}, false, "", ""},
        {{"1", "10"}, true, "", ""},
        {{"2", "1"}, false, "", ""},
        {{"2", "12345678"}, false, "", ""},
        {{"2", "1234567890123456789"}, false, "", ""},
        {{"10", "1a"}, false, "", ""},
        {{"10", "1\""}, false, "", ""},
        {{"1\\", "1"}, false, "", ""},
        {{"1\\", "2"}, false, "", ""},
        {{"10", "3"}, false, "10.4", ""},
        {{"10", "3"}, false, "10.4", work + "10.3"},
        {{"10", "3"}, false, "", "urn:cts:greekLit:tlg0012.tlg002:10.3"},
        {{"10", "4"}, false, "", work + "10.5"},
        {{"5"}, false, "", ""},
        {{"6"}, false, "", ""},
        {{"1", "2", "3"}, false, "", ""},
        {{"10", "5"}, false, "", ""},
    };
    memory_output out;
    const auto writer = jsonl_writer(out.file(), {"TLG0012.TXT", language::greek});
    ASSERT_TRUE(writer->begin_work(names_with("Homerus", "Ilias"))) << writer->problem();
    std::vector<cited_record> written;
    const std::string text = "\xCE\xBC\xE1\xBF\x86\xCE\xBD\xCE\xB9\xCE\xBD \"x\" \xCE\xBC\xE1\xBF\x86\xCE\xBD\xCE\xB9\xCE\xBD";
    for (const auto &row : rows) {
        cited_record r;
        r.values = row.values;
        for (const std::string &value : row.values)
            r.passage += (r.passage.empty() ? "" : ".") + value;
        if (!row.passage.empty())
            r.passage = row.passage;
        r.urn = row.urn.empty() ? work + r.passage : row.urn;
        r.heading = row.heading;
        r.text = text;
        ASSERT_TRUE(writer->record(r)) << writer->problem();
        written.push_back(r);
    }
    ASSERT_TRUE(writer->end_work()) << writer->problem();
    std::istringstream lines(out.text());
    for (const cited_record &r : written) {
        SCOPED_TRACE(r.urn);
        std::string line;
        ASSERT_TRUE(std::getline(lines, line));
        const auto record = nlohmann::ordered_json::parse(line);
        EXPECT_EQ(record["urn"], r.urn);
        EXPECT_EQ(record["passage"], r.passage);
        EXPECT_EQ(record["head"], r.heading);
        EXPECT_EQ(record["text"], text);
        EXPECT_EQ(record["author"]["name"], "Homerus");
        EXPECT_EQ(record["work"]["title"], "Ilias");
        const std::vector<std::string> keys = {"book", "line"};
        ASSERT_EQ(record["citation"].size(), std::min(r.values.size(), keys.size()));
        for (size_t i = 0; i < record["citation"].size(); i++)
            EXPECT_EQ(record["citation"][keys[i]], r.values[i]);
        nlohmann::ordered_json expected;
        expected["urn"] = r.urn;
        expected["author"] = {{"id", "0012"}, {"name", "Homerus"}};
        expected["work"] = {{"id", "001"}, {"title", "Ilias"}};
        expected["citation"] = nlohmann::ordered_json::object();
        for (size_t i = 0; i < std::min(r.values.size(), keys.size()); i++)
            expected["citation"][keys[i]] = r.values[i];
        expected["passage"] = r.passage;
        expected["head"] = r.heading;
        expected["text"] = text;
        EXPECT_EQ(line, expected.dump());
    }
}

} // namespace
