// TSV: a header row "urn citation text", then a row per record; in every
// field a backslash, tab, line feed and carriage return are written as
// \\ \t \n \r (the catalogue's escape), so that a row is one line and
// the fields come back exactly by undoing the four escapes.
#include "catalogue.h"
#include "export.h"

namespace exporter {

namespace {

class tsv : public writer {
public:
    tsv(std::FILE *out, bool header) : out_(out), header_(header) {}

    std::string begin_work(const work_names &) override
    {
        if (header_ && std::fputs("urn\tcitation\ttext\n", out_) < 0)
            return "cannot write the output";
        header_ = false;
        return "";
    }

    std::string record(const cited_record &r) override
    {
        row_.clear();
        disc::append_tsv_field(row_, r.urn);
        row_ += '\t';
        disc::append_tsv_field(row_, r.passage);
        row_ += '\t';
        disc::append_tsv_field(row_, r.text);
        row_ += '\n';
        if (std::fwrite(row_.data(), 1, row_.size(), out_) != row_.size())
            return "cannot write the output";
        return "";
    }

    std::string end_work() override { return ""; }

private:
    std::FILE *out_;
    bool header_;
    std::string row_;
};

} // namespace

std::unique_ptr<writer> tsv_writer(std::FILE *out, const file_facts &, bool header)
{
    return std::make_unique<tsv>(out, header);
}

} // namespace exporter
