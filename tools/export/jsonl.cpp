// JSON Lines: one object per record, on one line:
//   {"urn": ..., "author": {"id": ..., "name": ...}, "work": {"id": ...,
//    "title": ...}, "citation": {LEVEL: VALUE, ...}, "passage": "1.1",
//    "head": false, "text": ...}
// The parts that stay the same for a work are written once when the work
// begins; each record adds its own strings. Every string goes through the
// one JSON escape (text_escapes.h).
#include <algorithm>
#include <cstring>

#include "export.h"
#include "text_escapes.h"

namespace exporter {

namespace {

// A name as a JSON string, or null when the tables leave it out.
void append_name_or_null(std::string &out, const std::string &name)
{
    if (name.empty())
        out += "null";
    else
        append_json_string(out, name);
}

// The author and work objects, the same for every record of a work, and
// the key that opens the citation: ,"author":{...},"work":{...},"citation":{
// Written by the same escape as every other string of a record, so that a
// name and a text of the same bytes come out alike.
std::string parts_of_work(const work_names &names)
{
    std::string parts = ",\"author\":{\"id\":";
    append_json_string(parts, names.author_id);
    parts += ",\"name\":";
    append_name_or_null(parts, names.author_name);
    parts += "},\"work\":{\"id\":";
    append_json_string(parts, names.work_id);
    parts += ",\"title\":";
    append_name_or_null(parts, names.title);
    parts += "},\"citation\":{";
    return parts;
}

// The lines go out in batches of this many bytes: the records are short,
// and one write per record costs more than making it.
constexpr size_t BATCH_BYTES = 1 << 18;

class jsonl : public writer {
public:
    jsonl(std::FILE *out, const file_facts &facts) : out_(out), lang_(facts.lang) {}

    std::string begin_work(const work_names &names) override
    {
        between_ = parts_of_work(names);
        // A record's URN is the work's, ":" and its passage (cite_levels):
        // the work's part is escaped once, the passage once per record.
        urn_of_work_ = work_urn(lang_, names) + ":";
        urn_head_ = "{\"urn\":";
        append_json_string(urn_head_, urn_of_work_);
        urn_head_.pop_back(); // the closing quotation mark comes after the passage
        keys_.clear();
        for (const std::string &name : citation_keys(names)) {
            keys_.emplace_back();
            append_json_string(keys_.back(), name);
            keys_.back() += ':';
        }
        return "";
    }

    std::string record(const cited_record &r) override
    {
        const size_t values = std::min(r.values.size(), keys_.size());
        const bool plain = values == r.values.size() && is_plain_citation(r);
        if (!plain)
            escape_citation(r, values);
        const bool of_work = is_urn_of_work(r);
        if (!of_work) {
            other_urn_ = "{\"urn\":";
            append_json_string(other_urn_, r.urn);
        }
        const std::string_view head = r.heading ? ",\"head\":true,\"text\":" : ",\"head\":false,\"text\":";
        const std::string_view after_citation = "},\"passage\":";
        // Room for the record: its pieces as long as they are, the
        // passage (with its quotes) twice and every value with its key,
        // comma and quotes, and the text escaped at worst.
        size_t room = urn_head_.size() + other_urn_.size() + 2 * (r.passage.size() + passage_.size() + 2)
                      + between_.size() + after_citation.size() + head.size() + json_text_room(r.text.size()) + 2;
        for (size_t i = 0; i < values; i++)
            room += keys_[i].size() + (plain ? r.values[i].size() : escaped_[i].size()) + 3;
        char *out = room_for(room);
        if (out == nullptr)
            return "cannot write the output";
        const std::string_view passage = plain ? std::string_view(r.passage) : std::string_view(passage_);
        if (of_work) {
            out = put_bytes(out, urn_head_);
            out = plain ? put_bytes(out, passage) : put_bytes(out, passage.substr(1, passage.size() - 2));
            *out++ = '"';
        } else {
            out = put_bytes(out, other_urn_);
        }
        out = put_bytes(out, between_);
        for (size_t i = 0; i < values; i++) {
            if (i > 0)
                *out++ = ',';
            out = put_bytes(out, keys_[i]);
            out = plain ? put_quoted(out, r.values[i]) : put_bytes(out, escaped_[i]);
        }
        out = put_bytes(out, after_citation);
        out = plain ? put_quoted(out, passage) : put_bytes(out, passage);
        out = put_bytes(out, head);
        out = put_json_text(out, r.text);
        *out++ = '}';
        *out++ = '\n';
        used_ = static_cast<size_t>(out - buffer_.data());
        return "";
    }

    std::string end_work() override { return flush(); }

private:
    // True when r's URN is the work's followed by r's passage.
    bool is_urn_of_work(const cited_record &r) const
    {
        return r.urn.size() == urn_of_work_.size() + r.passage.size()
            && r.urn.compare(0, urn_of_work_.size(), urn_of_work_) == 0
            && r.urn.compare(urn_of_work_.size(), std::string::npos, r.passage) == 0;
    }

    // True when every value of r and its passage need no escape: each is
    // written in quotation marks as it is. The passage is the values
    // joined by ".", which then needs none either; a record whose passage
    // is longer or shorter than that is escaped as it is.
    static bool is_plain_citation(const cited_record &r)
    {
        size_t joined = r.values.empty() ? 0 : r.values.size() - 1;
        for (const std::string &value : r.values) {
            if (!is_plain_json(value))
                return false;
            joined += value.size();
        }
        return joined == r.passage.size();
    }

    // The values and passage of r as JSON strings, in escaped_ and passage_.
    void escape_citation(const cited_record &r, size_t values)
    {
        escaped_.resize(values);
        for (size_t i = 0; i < values; i++) {
            escaped_[i].clear();
            append_json_string(escaped_[i], r.values[i]);
        }
        passage_.clear();
        append_json_string(passage_, r.passage);
    }

    static char *put_quoted(char *out, std::string_view s)
    {
        *out++ = '"';
        out = put_bytes(out, s);
        *out++ = '"';
        return out;
    }

    // Where the next record goes, with room for bytes after it: the
    // records gathered so far are written out when the batch is full.
    // nullptr when they cannot be written.
    char *room_for(size_t bytes)
    {
        if (used_ + bytes > buffer_.size()) {
            if (!flush().empty())
                return nullptr;
            if (bytes > buffer_.size())
                buffer_.resize(bytes);
        }
        return buffer_.data() + used_;
    }

    std::string flush()
    {
        const bool written = std::fwrite(buffer_.data(), 1, used_, out_) == used_;
        used_ = 0;
        return written ? "" : "cannot write the output";
    }

    std::FILE *out_;
    language lang_;
    std::string between_, urn_of_work_, urn_head_, passage_, other_urn_;
    std::vector<char> buffer_ = std::vector<char>(BATCH_BYTES);
    size_t used_ = 0; // bytes of buffer_ that hold records
    std::vector<std::string> keys_;
    std::vector<std::string> escaped_; // the values as JSON strings, when they need escapes
};

} // namespace

std::unique_ptr<writer> jsonl_writer(std::FILE *out, const file_facts &facts)
{
    return std::make_unique<jsonl>(out, facts);
}

} // namespace exporter
