// CTS URNs and passages (see export.h).
#include "export.h"

#include <algorithm>
#include <charconv>

namespace exporter {

cts_names cts_of(language lang)
{
    if (lang == language::latin)
        return {"latinLit", "phi", "la", "Latin"};
    return {"greekLit", "tlg", "grc", "Ancient Greek"};
}

namespace {

// The value of a level (export.h), appended to out.
void append_level_value(std::string &out, const records::level_value &level, bool heading_lowest)
{
    if ((heading_lowest || level.number == 0) && !level.text.empty()) {
        out += level.text;
        return;
    }
    char digits[16];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, level.number);
    out.append(digits, end);
    if (!level.text.empty())
        out += level.text;
}

} // namespace

std::string level_value(const records::level_value &level, bool heading_lowest)
{
    std::string value;
    append_level_value(value, level, heading_lowest);
    return value;
}

namespace {

bool same_source(const level_source &source, const records::level_value &level, bool heading_lowest)
{
    return source.number == level.number && source.heading_lowest == heading_lowest && source.text == level.text;
}

// The first of the depth levels whose value r does not hold already: 0
// when r was last cited for other names, another depth or another work.
size_t first_changed_level(const records::line_record &line, const work_names &names, const std::string &work_urn,
                           size_t depth, const cited_record &r)
{
    if (r.cited_names != &names || r.cited_work_urn != &work_urn || r.sources.size() != depth
        || r.urn.size() <= work_urn.size())
        return 0;
    size_t i = 0;
    while (i < depth) {
        const bool lowest = i + 1 == names.levels.size();
        const records::level_value &level = line.levels[static_cast<size_t>(names.levels[i].level)];
        if (!same_source(r.sources[i], level, lowest && line.heading))
            break;
        i++;
    }
    return i;
}

} // namespace

void cite_levels(const records::line_record &line, const work_names &names, const std::string &work_urn,
                 size_t depth, cited_record &r)
{
    r.line = &line;
    r.heading = line.heading;
    depth = std::min(depth, names.levels.size());
    const size_t kept = first_changed_level(line, names, work_urn, depth, r);
    if (kept == depth && depth > 0)
        return; // the same citation as the record before
    if (kept == 0) {
        r.values.resize(depth);
        r.sources.resize(depth);
        r.value_ends.resize(depth);
    }
    r.passage.resize(kept == 0 ? 0 : r.value_ends[kept - 1]);
    for (size_t i = kept; i < depth; i++) {
        const bool heading_lowest = i + 1 == names.levels.size() && line.heading;
        const records::level_value &level = line.levels[static_cast<size_t>(names.levels[i].level)];
        std::string &value = r.values[i];
        value.clear();
        append_level_value(value, level, heading_lowest);
        level_source &source = r.sources[i];
        source.number = level.number;
        if (source.text != level.text)
            source.text = level.text;
        source.heading_lowest = heading_lowest;
        if (i > 0)
            r.passage += '.';
        r.passage += value;
        r.value_ends[i] = r.passage.size();
    }
    if (kept == 0) {
        r.urn.assign(work_urn);
        r.urn += ':';
        r.urn += r.passage;
    } else {
        const size_t kept_passage = r.value_ends[kept - 1];
        r.urn.resize(work_urn.size() + 1 + kept_passage);
        r.urn.append(r.passage, kept_passage, std::string::npos);
    }
    r.cited_names = &names;
    r.cited_work_urn = &work_urn;
}

namespace {

// An id of the citation with leading zeros up to width digits ("12" ->
// "0012"); other texts as they are.
std::string padded(const std::string &id, size_t width)
{
    if (id.empty() || id.size() >= width || id.find_first_not_of("0123456789") != std::string::npos)
        return id;
    return std::string(width - id.size(), '0') + id;
}

} // namespace

std::string work_urn(language lang, const work_names &names)
{
    const cts_names cts = cts_of(lang);
    return std::string("urn:cts:") + cts.name_space + ":" + cts.prefix + padded(names.author_id, 4) + "."
           + cts.prefix + padded(names.work_id, 3);
}

} // namespace exporter
