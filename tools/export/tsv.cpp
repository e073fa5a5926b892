// TSV: a header row "urn citation text", then a row per record; in every
// field a backslash, tab, line feed and carriage return are written as
// \\ \t \n \r (the catalogue's escape), so that a row is one line and
// the fields come back exactly by undoing the four escapes. The rows are
// written straight into one batch (output_batch).
#include "catalogue.h"
#include "export.h"
#include "output_batch.h"
#include "text_escapes.h"

namespace exporter {

namespace {

class tsv final : public writer {
public:
    tsv(std::FILE *out, bool header) : batch_(out), header_(header) {}

    bool begin_work(const work_names &) override
    {
        if (header_)
            batch_.append("urn\tcitation\ttext\n");
        header_ = false;
        return written(!batch_.failed());
    }

    bool record(const cited_record &r) override
    {
        char *out = batch_.room_for(tsv_field_room(r.urn.size()) + tsv_field_room(r.passage.size())
                                    + tsv_field_room(r.text.size()) + 3);
        if (batch_.failed())
            return written(false);
        out = put_tsv_field(out, r.urn);
        *out++ = '\t';
        out = put_tsv_field(out, r.passage);
        *out++ = '\t';
        out = put_tsv_field(out, r.text);
        *out++ = '\n';
        batch_.written_to(out);
        return true;
    }

    bool end_work() override { return written(batch_.flush()); }

private:
    output_batch batch_;
    bool header_;
};

} // namespace

std::unique_ptr<writer> tsv_writer(std::FILE *out, const file_facts &, bool header)
{
    return std::make_unique<tsv>(out, header);
}

} // namespace exporter
