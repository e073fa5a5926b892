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

class jsonl : public writer {
public:
    explicit jsonl(std::FILE *out) : out_(out) {}

    std::string begin_work(const work_names &names) override
    {
        const nlohmann::ordered_json author = {{"id", names.author_id}, {"name", name_or_null(names.author_name)}};
        const nlohmann::ordered_json work = {{"id", names.work_id}, {"title", name_or_null(names.title)}};
        between_ = ",\"author\":" + dumped(author) + ",\"work\":" + dumped(work) + ",\"citation\":{";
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
        line_.clear();
        line_ += "{\"urn\":";
        append_json_string(line_, r.urn);
        line_ += between_;
        for (size_t i = 0; i < r.values.size() && i < keys_.size(); i++) {
            line_ += i == 0 ? "" : ",";
            line_ += keys_[i];
            append_json_string(line_, r.values[i]);
        }
        line_ += "},\"passage\":";
        append_json_string(line_, r.passage);
        line_ += r.heading ? ",\"head\":true,\"text\":" : ",\"head\":false,\"text\":";
        append_json_text(line_, r.text);
        line_ += "}\n";
        if (std::fwrite(line_.data(), 1, line_.size(), out_) != line_.size())
            return "cannot write the output";
        return "";
    }

    std::string end_work() override { return ""; }

private:
    std::FILE *out_;
    std::string between_, line_;
    std::vector<std::string> keys_;
};

} // namespace

std::unique_ptr<writer> jsonl_writer(std::FILE *out, const file_facts &)
{
    return std::make_unique<jsonl>(out);
}

} // namespace exporter
