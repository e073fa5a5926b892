// What a file's works are called and how its lines are cited (see
// export.h): the rules that every reader of the line records shares.
#include <cstdint>

#include "export.h"
#include "file_language.h"

namespace exporter {

language language_of(const disc::language_decision &decision)
{
    // Whatever is not decided as latin becomes greek, so callers have no undecided case to handle.
    return decision.language == disc::file_language::latin ? language::latin : language::greek;
}

// Outermost level first. Each entry's level indexes line_record::levels, one less than the
// catalogue's number, whose 0 is level n; hence the + 1 wherever a letter is looked up.
std::vector<level_name> work_levels(const disc::idt_work *known, const records::line_record &first)
{
    std::vector<level_name> levels;
    if (known != nullptr)
        for (const disc::level_description &level : known->levels)
            if (level.level >= 1) // not level n
                levels.push_back({level.level - 1, level.description.empty()
                                                       ? std::string(1, disc::level_letters[static_cast<size_t>(level.level)])
                                                       : level.description});
    // A known work that describes nothing but level n also takes the fallback below.
    if (!levels.empty())
        return levels;
    // The used levels are the innermost ones: with used_levels 2, the indexes LINE_LEVELS - 2 and
    // LINE_LEVELS - 1.
    for (int32_t i = LINE_LEVELS - first.used_levels; i < LINE_LEVELS; i++)
        levels.push_back({i, std::string(1, disc::level_letters[static_cast<size_t>(i + 1)])});
    return levels;
}

work_names names_of_work(const catalogue_names &c, const records::line_record &first)
{
    work_names names;
    names.author_id = first.author;
    names.work_id = first.work;
    if (names.author_id.empty()) {
        // No author citation: the digits of the file name (TLG0012 -> 0012).
        const size_t digits = c.key.find_first_of("0123456789");
        // A key without digits serves whole as the id.
        names.author_id = digits == std::string::npos ? c.key : c.key.substr(digits);
    }
    names.author_name = disc::author_name(c.tables, c.key);
    const disc::idt_work *known = disc::idt_work_of(c.tables, c.key, first.work);
    if (known != nullptr)
        names.title = known->title;
    names.levels = work_levels(known, first);
    return names;
}

// A new record has an empty URN, so cite_levels builds every value afresh. It keeps a pointer to
// line, which must outlive its use; text is left unset.
cited_record cite(language lang, const work_names &names, const records::line_record &line, size_t depth)
{
    cited_record r;
    cite_levels(line, names, work_urn(lang, names), depth, r);
    return r;
}

std::vector<std::string> citation_keys(const work_names &names)
{
    std::vector<std::string> keys;
    for (const level_name &level : names.levels) {
        std::string key = level.name;
        // The suffix is the level's position, not a count of repeats: "a", "b", "a" gives "a",
        // "b", "a_3".
        for (const std::string &earlier : keys)
            if (earlier == key)
                key = level.name + "_" + std::to_string(keys.size() + 1);
        keys.push_back(std::move(key));
    }
    return keys;
}

} // namespace exporter
