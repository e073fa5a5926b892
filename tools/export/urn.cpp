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

std::string level_value(const records::level_value &level, bool heading_lowest)
{
    if (heading_lowest || (level.number == 0 && !level.text.empty()))
        return level.text.empty() ? std::to_string(level.number) : level.text;
    return std::to_string(level.number) + level.text;
}

void cite_levels(const records::line_record &line, const work_names &names, const std::string &work_urn,
                 size_t depth, cited_record &r)
{
    r.line = &line;
    r.heading = line.heading;
    depth = std::min(depth, names.levels.size());
    r.values.resize(depth);
    r.passage.clear();
    for (size_t i = 0; i < depth; i++) {
        const bool lowest = i + 1 == names.levels.size();
        const records::level_value &level = line.levels[static_cast<size_t>(names.levels[i].level)];
        // The usual level, a number alone, without a string of its own.
        if (level.text.empty() && level.number != 0 && !(lowest && line.heading)) {
            char digits[16];
            const auto [end, error] = std::to_chars(digits, digits + sizeof digits, level.number);
            r.values[i].assign(digits, end);
        } else {
            r.values[i] = level_value(level, lowest && line.heading);
        }
        if (i > 0)
            r.passage += '.';
        r.passage += r.values[i];
    }
    r.urn.assign(work_urn);
    r.urn += ':';
    r.urn += r.passage;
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
