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

#include "export.h"
#include "morva.h"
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

class tei : public writer {
public:
    tei(std::FILE *out, const file_facts &facts) : out_(out), facts_(facts) {}

    std::string begin_work(const work_names &names) override;
    std::string record(const cited_record &r) override;
    std::string end_work() override;

private:
    std::string header(const work_names &names);
    std::string refs_decl(const work_names &names);
    std::string text(std::string_view s, const char *what);
    void put_text(std::string_view s, const char *what, std::string_view passage = {}, bool line = false);
    void close_unit();
    void close_divs_from(size_t depth);
    std::string flush();

    std::FILE *out_;
    file_facts facts_;
    std::string buffer_;
    std::vector<std::string> level_tokens_;
    bool verse_ = true;
    std::vector<std::string> open_divs_; // values of the open textpart divs
    bool div_has_content_ = false;       // the innermost open div has more than a head
    std::string open_unit_;              // the passage of the open <p>, or empty
    std::string problem_;
};

// Appends s to buffer_ as XML text: a form feed is a page break, every
// other character as append_xml_text writes it (append_xml_line_text for
// a line's text). what (and the passage of
// a line) name s in the complaint about a character XML cannot hold.
void tei::put_text(std::string_view s, const char *what, std::string_view passage, bool line)
{
    // Mostly there is no form feed and nothing else below the blank: the
    // whole text at once, and piece by piece only when that fails.
    if (line ? append_xml_line_text(buffer_, s) : append_xml_text(buffer_, s))
        return;
    size_t from = 0;
    for (size_t at = s.find('\f');; at = s.find('\f', from)) {
        const std::string_view piece = s.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from);
        const bool taken = line ? append_xml_line_text(buffer_, piece) : append_xml_text(buffer_, piece);
        if (!taken && problem_.empty()) {
            problem_ = what;
            if (!passage.empty())
                problem_.append(" ").append(passage);
            problem_ += " holds a control character that XML cannot hold";
        }
        if (at == std::string_view::npos)
            break;
        buffer_ += "<pb/>";
        from = at + 1;
    }
}

std::string tei::text(std::string_view s, const char *what)
{
    std::string kept;
    kept.swap(buffer_);
    put_text(s, what);
    kept.swap(buffer_);
    return kept;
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

std::string tei::begin_work(const work_names &names)
{
    problem_.clear();
    level_tokens_.clear();
    for (const level_name &level : names.levels)
        level_tokens_.push_back(token_of(level.name));
    verse_ = !names.levels.empty() && is_line_level(names.levels.back().name);
    open_divs_.clear();
    open_unit_.clear();
    div_has_content_ = false;
    buffer_ = header(names);
    return problem_.empty() ? flush() : problem_;
}

void tei::close_unit()
{
    if (!open_unit_.empty())
        buffer_ += "</p>\n";
    open_unit_.clear();
}

void tei::close_divs_from(size_t depth)
{
    close_unit();
    while (open_divs_.size() > depth) {
        buffer_ += "</div>\n";
        open_divs_.pop_back();
        div_has_content_ = true;
    }
}

std::string tei::record(const cited_record &r)
{
    // The divs of the levels above the lowest: those that changed close,
    // the new ones open.
    const size_t depth = r.values.empty() ? 0 : r.values.size() - 1;
    size_t same = 0;
    while (same < open_divs_.size() && same < depth && open_divs_[same] == r.values[same])
        same++;
    if (same < open_divs_.size())
        close_divs_from(same);
    for (size_t i = open_divs_.size(); i < depth; i++) {
        close_unit();
        buffer_ += "<div type=\"textpart\" subtype=\"" + text(level_tokens_[i], "a level name") + "\" n=\""
                   + text(r.values[i], "a citation") + "\">\n";
        open_divs_.push_back(r.values[i]);
        div_has_content_ = false;
    }
    const std::string_view lowest = r.values.empty() ? std::string_view() : std::string_view(r.values.back());
    if (r.heading) {
        close_unit();
        buffer_ += div_has_content_ ? "<ab type=\"head\">" : "<head>";
        put_text(r.text, "the text of", r.passage, true);
        buffer_ += div_has_content_ ? "</ab>\n" : "</head>\n";
    } else if (verse_) {
        buffer_ += "<l n=\"";
        put_text(lowest, "a citation");
        buffer_ += "\">";
        put_text(r.text, "the text of", r.passage, true);
        buffer_ += "</l>\n";
        div_has_content_ = true;
    } else if (open_unit_ == r.passage) {
        buffer_ += "\n<lb/>";
        put_text(r.text, "the text of", r.passage, true);
    } else {
        close_unit();
        buffer_ += "<p n=\"";
        put_text(lowest, "a citation");
        buffer_ += "\">";
        put_text(r.text, "the text of", r.passage, true);
        open_unit_ = r.passage;
        div_has_content_ = true;
    }
    if (!problem_.empty())
        return problem_;
    return buffer_.size() > (1 << 18) ? flush() : "";
}

std::string tei::end_work()
{
    close_divs_from(0);
    buffer_ += "</div>\n</body>\n</text>\n</TEI>\n";
    return flush();
}

std::string tei::flush()
{
    const bool written = std::fwrite(buffer_.data(), 1, buffer_.size(), out_) == buffer_.size();
    buffer_.clear();
    return written ? "" : "cannot write the output";
}

} // namespace

std::unique_ptr<writer> tei_writer(std::FILE *out, const file_facts &facts)
{
    return std::make_unique<tei>(out, facts);
}

} // namespace exporter
