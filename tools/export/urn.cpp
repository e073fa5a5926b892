// CTS URNs and passages (see export.h).
#include "export.h"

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
