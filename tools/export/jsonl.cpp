// JSON Lines: one object per record, on one line:
//   {"urn": ..., "author": {"id": ..., "name": ...}, "work": {"id": ...,
//    "title": ...}, "citation": {LEVEL: VALUE, ...}, "passage": "1.1",
//    "head": false, "text": ...}
// The parts that stay the same for a work are written once by nlohmann-json
// when the work begins; each record adds its own strings through the same
// escapes (text_escapes.h).
#include <nlohmann/json.hpp>

#include "export.h"
#include "text_escapes.h"

namespace exporter {

namespace {

// Names that the tables leave out are null.
nlohmann::ordered_json name_or_null(const std::string &name)
{
    return name.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(name);
}

std::string dumped(const nlohmann::ordered_json &value)
{
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The lines go out in batches of about this many bytes: the records are
// short, and one write per record costs more than making it.
constexpr size_t BATCH_BYTES = 1 << 16;

class jsonl : public writer {
public:
    jsonl(std::FILE *out, const file_facts &facts) : out_(out), lang_(facts.lang) {}

    std::string begin_work(const work_names &names) override
    {
        const nlohmann::ordered_json author = {{"id", names.author_id}, {"name", name_or_null(names.author_name)}};
        const nlohmann::ordered_json work = {{"id", names.work_id}, {"title", name_or_null(names.title)}};
        between_ = ",\"author\":" + dumped(author) + ",\"work\":" + dumped(work) + ",\"citation\":{";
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
        passage_.clear();
        append_json_string(passage_, r.passage);
        if (is_urn_of_work(r)) {
            lines_ += urn_head_;
            lines_.append(passage_, 1, std::string::npos); // the passage's opening quotation mark is the URN's
        } else {
            lines_ += "{\"urn\":";
            append_json_string(lines_, r.urn);
        }
        lines_ += between_;
        for (size_t i = 0; i < r.values.size() && i < keys_.size(); i++) {
            if (i > 0)
                lines_ += ',';
            lines_ += keys_[i];
            append_json_string(lines_, r.values[i]);
        }
        lines_ += "},\"passage\":";
        lines_ += passage_;
        lines_ += r.heading ? ",\"head\":true,\"text\":" : ",\"head\":false,\"text\":";
        append_json_text(lines_, r.text);
        lines_ += "}\n";
        return lines_.size() >= BATCH_BYTES ? flush() : "";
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

    std::string flush()
    {
        const bool written = std::fwrite(lines_.data(), 1, lines_.size(), out_) == lines_.size();
        lines_.clear();
        return written ? "" : "cannot write the output";
    }

    std::FILE *out_;
    language lang_;
    std::string between_, urn_of_work_, urn_head_, passage_, lines_;
    std::vector<std::string> keys_;
};

} // namespace

std::unique_ptr<writer> jsonl_writer(std::FILE *out, const file_facts &facts)
{
    return std::make_unique<jsonl>(out, facts);
}

} // namespace exporter
