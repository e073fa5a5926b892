// TEI P5: one document per work, written as the records come (never a
// tree in memory). The header holds the catalogue's names, the file and
// work ids, the URN, the morva version and the language, and a refsDecl
// with a cRefPattern per citation depth, by which CTS tools resolve a
// passage. The body is the edition div (n = the work's URN) with a
// textpart div (subtype = the level's name) for each level above the
// lowest; the lines of the lowest level are <l n="..."> when it is a line
// (its name is "line"), otherwise prose units <p n="...">, in which lines
// that share a citation are joined by <lb/>. A heading is a <head> at the
// top of its div (an <ab type="head"> after the div's first content). A
// form feed (the page break of -p) is a <pb/>.
#include <cctype>
#include <cstring>
#include <vector>

#include "export.h"
#include "morva.h"
#include "output_batch.h"
#include "text_escapes.h"

namespace exporter {

namespace {

// A name fit for subtype (an XML token without blanks): blanks become "_".
std::string token_of(const std::string &name)
{
    std::string token;
    for (const char c : name)
        token += std::isspace(static_cast<unsigned char>(c)) ? '_' : c;
    return token.empty() ? "level" : token;
}

bool is_line_level(const std::string &name)
{
    std::string lower;
    for (const char c : name)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower == "line" || lower == "lines" || lower == "verse";
}

// The leading numbers and dots of the version, as TEI's version numbers are.
std::string version_number()
{
    std::string v = prog_version;
    const size_t end = v.find_first_not_of("0123456789.");
    v = v.substr(0, end);
    while (!v.empty() && v.back() == '.')
        v.pop_back();
    return v.empty() ? "0" : v;
}

// A short piece of markup of a record, padded to 16 bytes and stored
// whole, in one move whatever its length: the bytes past its end fall in
// the room asked for what follows it (or the batch's slack) and are
// written over.
struct markup {
    char bytes[16] = {};
    size_t size = 0;
};

constexpr markup markup_of(std::string_view s)
{
    markup m;
    if (s.size() > sizeof m.bytes)
        throw "a piece of markup longer than its store"; // no constant compiles so
    for (size_t i = 0; i < s.size(); i++)
        m.bytes[i] = s[i];
    m.size = s.size();
    return m;
}

char *put_markup(char *out, const markup &m)
{
    std::memcpy(out, m.bytes, sizeof m.bytes);
    return out + m.size;
}

constexpr markup verse_line_start = markup_of("<l n=\""), verse_line_end = markup_of("</l>\n"),
                 unit_start = markup_of("<p n=\""), unit_after_unit = markup_of("</p>\n<p n=\""), nothing{};

class tei final : public writer {
public:
    tei(std::FILE *out, const file_facts &facts) : batch_(out), facts_(facts) {}

    bool begin_work(const work_names &names) override;
    bool record(const cited_record &r) override;
    bool end_work() override;

private:
    std::string header(const work_names &names);
    std::string refs_decl(const work_names &names);
    std::string text(std::string_view s, const char *what);
    char *put_text(char *out, std::string_view s, const char *what, std::string_view passage = {}, bool line = false);
    void put_line(const cited_record &r, std::string_view before, std::string_view after);
    void put_lowest(const cited_record &r, std::string_view lowest, const markup &start, const markup &end);
    bool divs_open_for(const cited_record &r, size_t depth) const;
    void change_divs_and_put(const cited_record &r, size_t depth);
    void put_text_line(const cited_record &r);
    void open_div(std::string_view token, std::string_view value);
    void close_unit();
    void keep_open_unit(std::string_view lowest);
    void close_divs_from(size_t depth);
    bool flush();

    output_batch batch_;
    file_facts facts_;
    std::vector<std::string> level_tokens_;
    bool verse_ = true;
    std::vector<std::string> open_divs_; // values of the open textpart divs
    bool div_has_content_ = false;       // the innermost open div has more than a head
    // Whether a <p> is open, and its lowest value. A unit closes whenever
    // a div closes or opens: while it is open, its passage is the values
    // of the divs open and this one.
    bool unit_open_ = false;
    std::string open_unit_;
    std::string unwritable_; // why a character of the work cannot be written, or empty
};

// Writes s at out as XML text: a form feed is a page break, every other
// character as put_xml_text writes it (put_xml_line_text for a line's
// text). out has room for xml_text_room(s.size()) bytes, which a form
// feed's <pb/> fits in too. what (and the passage of a line) name s in the
// complaint about a character XML cannot hold. Returns the end of what was
// written.
char *tei::put_text(char *out, std::string_view s, const char *what, std::string_view passage, bool line)
{
    // Mostly there is no form feed and nothing else below the blank: the
    // whole text at once, and piece by piece only when that fails.
    if (char *end = line ? put_xml_line_text(out, s) : put_xml_text(out, s))
        return end;
    size_t from = 0;
    for (size_t at = s.find('\f');; at = s.find('\f', from)) {
        const std::string_view piece = s.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from);
        char *end = line ? put_xml_line_text(out, piece) : put_xml_text(out, piece);
        if (end != nullptr) {
            out = end;
        } else if (unwritable_.empty()) {
            unwritable_ = what;
            if (!passage.empty())
                unwritable_.append(" ").append(passage);
            unwritable_ += " holds a control character that XML cannot hold";
        }
        if (at == std::string_view::npos)
            break;
        out = put_bytes(out, "<pb/>");
        from = at + 1;
    }
    return out;
}

std::string tei::text(std::string_view s, const char *what)
{
    std::string escaped(xml_text_room(s.size()), '\0');
    escaped.resize(static_cast<size_t>(put_text(escaped.data(), s, what) - escaped.data()));
    return escaped;
}

std::string tei::refs_decl(const work_names &names)
{
    // One pattern per depth, the deepest first: "(\w+)\.(\w+)" to the
    // line or unit, "(\w+)" to the outermost div.
    std::string decl = "<refsDecl n=\"CTS\">\n";
    const size_t depth = names.levels.size();
    for (size_t d = depth; d >= 1; d--) {
        std::string match, path = "/tei:TEI/tei:text/tei:body/tei:div";
        for (size_t i = 1; i <= d; i++) {
            match += i == 1 ? "(\\w+)" : "\\.(\\w+)";
            const bool lowest = i == depth;
            path += std::string("/tei:") + (!lowest ? "div" : verse_ ? "l" : "p") + "[@n='$" + std::to_string(i) + "']";
        }
        decl += "<cRefPattern n=\"" + text(level_tokens_[d - 1], "a level name") + "\" matchPattern=\"" + match
                + "\" replacementPattern=\"#xpath(" + path + ")\"><p>The " + text(names.levels[d - 1].name, "a level name")
                + " of a passage.</p></cRefPattern>\n";
    }
    return decl + "</refsDecl>\n";
}

std::string tei::header(const work_names &names)
{
    const cts_names cts = cts_of(facts_.lang);
    const std::string title = names.title.empty() ? "Work " + names.work_id : names.title;
    const std::string author = names.author_name.empty() ? "Author " + names.author_id : names.author_name;
    const std::string title_xml = text(title, "the work's title"), author_xml = text(author, "the author's name");
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TEI xmlns=\"http://www.tei-c.org/ns/1.0\">\n<teiHeader>\n"
           "<fileDesc>\n<titleStmt><title>" + title_xml + "</title><author>" + author_xml + "</author></titleStmt>\n"
           "<publicationStmt><p>Converted from Beta Code to Unicode by morva " + text(prog_version, "the version")
           + ".</p></publicationStmt>\n<sourceDesc><bibl><author>" + author_xml + "</author><title>" + title_xml
           + "</title><idno type=\"file\">" + text(facts_.file_name, "the file name") + "</idno><idno type=\"author\">"
           + text(names.author_id, "the author id") + "</idno><idno type=\"work\">" + text(names.work_id, "the work id")
           + "</idno><idno type=\"URN\">" + text(work_urn(facts_.lang, names), "the URN") + "</idno></bibl></sourceDesc>\n"
           "</fileDesc>\n<encodingDesc>\n<appInfo><application ident=\"morva\" version=\"" + version_number()
           + "\"><label>morva</label></application></appInfo>\n" + refs_decl(names) + "</encodingDesc>\n"
           "<profileDesc><langUsage><language ident=\"" + cts.xml_lang + "\">" + cts.language
           + "</language></langUsage></profileDesc>\n</teiHeader>\n<text xml:lang=\"" + cts.xml_lang
           + "\">\n<body>\n<div type=\"edition\" n=\"" + text(work_urn(facts_.lang, names), "the URN") + "\">\n";
}

bool tei::begin_work(const work_names &names)
{
    unwritable_.clear();
    level_tokens_.clear();
    for (const level_name &level : names.levels)
        level_tokens_.push_back(token_of(level.name));
    verse_ = !names.levels.empty() && is_line_level(names.levels.back().name);
    open_divs_.clear();
    unit_open_ = false;
    div_has_content_ = false;
    batch_.restart(); // what a work left unwritten on a problem is not kept
    batch_.append(header(names));
    if (!unwritable_.empty())
        return refuse(unwritable_);
    return flush();
}

// open_unit_ = lowest: mostly the value before it is as long (a line
// number of as many digits), and its bytes are written over in place.
void tei::keep_open_unit(std::string_view lowest)
{
    if (open_unit_.size() == lowest.size())
        put_bytes(open_unit_.data(), lowest);
    else
        open_unit_.assign(lowest);
    unit_open_ = true;
}

void tei::close_unit()
{
    if (unit_open_)
        batch_.append("</p>\n");
    unit_open_ = false;
}

void tei::close_divs_from(size_t depth)
{
    close_unit();
    while (open_divs_.size() > depth) {
        batch_.append("</div>\n");
        open_divs_.pop_back();
        div_has_content_ = true;
    }
}

void tei::open_div(std::string_view token, std::string_view value)
{
    constexpr std::string_view start = "<div type=\"textpart\" subtype=\"", between = "\" n=\"", end = "\">\n";
    char *out = batch_.room_for(start.size() + xml_text_room(token.size()) + between.size() + xml_text_room(value.size())
                         + end.size());
    out = put_bytes(out, start);
    out = put_text(out, token, "a level name");
    out = put_bytes(out, between);
    out = put_text(out, value, "a citation");
    out = put_bytes(out, end);
    batch_.written_to(out);
}

// A verse line, <l n="LOWEST">TEXT</l>, or the first line of a prose
// unit, <p n="LOWEST">TEXT, after what closes the unit before it (both in
// start), written straight into the batch.
[[gnu::always_inline]] inline void tei::put_lowest(const cited_record &r, std::string_view lowest, const markup &start,
                                                   const markup &end)
{
    char *out = batch_.room_for(start.size + xml_text_room(lowest.size()) + 2 + xml_text_room(r.text.size()) + end.size);
    out = put_markup(out, start);
    char *value_end = put_plain_xml(out, lowest);
    out = value_end != nullptr ? value_end : put_text(out, lowest, "a citation");
    std::memcpy(out, "\">", 2);
    out += 2;
    // Mostly the text holds no form feed and nothing XML cannot hold: its
    // escape at once, else piece by piece (put_text) over what it wrote.
    char *text_end = put_xml_line_text(out, r.text);
    out = text_end != nullptr ? text_end : put_text(out, r.text, "the text of", r.passage, true);
    out = put_markup(out, end);
    batch_.written_to(out);
}

// A line's text after the given tag (a heading's or a line break) and
// before the closing one.
void tei::put_line(const cited_record &r, std::string_view before, std::string_view after)
{
    char *out = batch_.room_for(before.size() + xml_text_room(r.text.size()) + after.size());
    out = put_bytes(out, before);
    out = put_text(out, r.text, "the text of", r.passage, true);
    out = put_bytes(out, after);
    batch_.written_to(out);
}

// True when the divs open are those of r's levels above the lowest (the
// first depth values): mostly so, from line to line of a work.
bool tei::divs_open_for(const cited_record &r, size_t depth) const
{
    if (open_divs_.size() != depth)
        return false;
    for (size_t i = 0; i < depth; i++)
        if (!same_text(open_divs_[i], r.values[i]))
            return false;
    return true;
}

// The divs of the levels above the lowest: those that changed close, the
// new ones open. Then the line, or the heading.
[[gnu::noinline]] void tei::change_divs_and_put(const cited_record &r, size_t depth)
{
    size_t same = 0;
    while (same < open_divs_.size() && same < depth && same_text(open_divs_[same], r.values[same]))
        same++;
    if (same < open_divs_.size())
        close_divs_from(same);
    for (size_t i = open_divs_.size(); i < depth; i++) {
        close_unit();
        open_div(level_tokens_[i], r.values[i]);
        open_divs_.push_back(r.values[i]);
        div_has_content_ = false;
    }
    if (r.heading) {
        close_unit();
        put_line(r, div_has_content_ ? "<ab type=\"head\">" : "<head>", div_has_content_ ? "</ab>\n" : "</head>\n");
    } else {
        put_text_line(r);
    }
}

// A line that is no heading, in the divs open: a verse line, the first
// line of a prose unit, or the next line of the unit open.
[[gnu::always_inline]] inline void tei::put_text_line(const cited_record &r)
{
    // The same passage as the open unit's: in the same divs, the same
    // lowest value (a shorter look than at the passage).
    const std::string_view lowest = r.values.empty() ? std::string_view() : std::string_view(r.values.back());
    if (!verse_ && unit_open_ && same_text(open_unit_, lowest)) {
        put_line(r, "\n<lb/>", "");
        return;
    }
    // A prose unit closes the one before it (close_unit) in the same
    // piece of the batch.
    if (verse_) {
        put_lowest(r, lowest, verse_line_start, verse_line_end);
    } else {
        const markup &start = unit_open_ ? unit_after_unit : unit_start;
        keep_open_unit(lowest);
        put_lowest(r, lowest, start, nothing);
    }
    div_has_content_ = true;
}

bool tei::record(const cited_record &r)
{
    // Mostly the line of a work's lowest level in the divs open already:
    // that alone here, the rest out of line.
    const size_t depth = r.values.empty() ? 0 : r.values.size() - 1;
    if (!r.heading && divs_open_for(r, depth)) [[likely]]
        put_text_line(r);
    else
        change_divs_and_put(r, depth);
    if (!unwritable_.empty()) [[unlikely]]
        return refuse(unwritable_);
    return written(!batch_.failed());
}

bool tei::end_work()
{
    close_divs_from(0);
    batch_.append("</div>\n</body>\n</text>\n</TEI>\n");
    return flush();
}

bool tei::flush()
{
    return written(batch_.flush());
}

} // namespace

std::unique_ptr<writer> tei_writer(std::FILE *out, const file_facts &facts)
{
    return std::make_unique<tei>(out, facts);
}

} // namespace exporter
