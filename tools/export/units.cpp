// Records by citable unit (--unit LEVEL): the lines of a unit gathered
// and written as one record (export.h).
#include <strings.h>

#include "export.h"

namespace exporter {

int32_t unit_index(const work_names &names, const std::string &unit)
{
    for (size_t i = 0; i < names.levels.size(); i++) {
        const std::string &name = names.levels[i].name;
        const std::string letter(1, disc::level_letters[static_cast<size_t>(names.levels[i].level + 1)]);
        if (strcasecmp(name.c_str(), unit.c_str()) == 0 || letter == unit)
            return static_cast<int32_t>(i);
    }
    return -1;
}

void unit_gatherer::begin_work(const work_names &names, const std::string &work_urn, int32_t unit_level)
{
    names_ = &names;
    urn_ = work_urn;
    unit_level_ = unit_level;
    gathering_ = false;
    cited_ = cited_record(); // nothing of the last work's citations is kept
}

namespace {

// True when line is of the unit that first opened: its levels down to the
// unit's are the same.
bool same_unit(const records::line_record &first, const records::line_record &line, const work_names &names,
               int32_t unit_level)
{
    for (int32_t i = 0; i <= unit_level; i++) {
        const auto level = static_cast<size_t>(names.levels[static_cast<size_t>(i)].level);
        if (first.levels[level].number != line.levels[level].number
            || first.levels[level].text != line.levels[level].text)
            return false;
    }
    return true;
}

} // namespace

const cited_record *unit_gatherer::gather(const records::line_record &line)
{
    const cited_record *ended = nullptr;
    if (gathering_ && !same_unit(first_, line, *names_, unit_level_))
        ended = end_work();
    // The texts are joined as they come (a line's text is valid during
    // the call only): by a blank, or directly where the converter dropped
    // a line-end hyphen.
    if (!gathering_) {
        first_ = line;
        first_.text = {};
        text_.clear();
        gathering_ = true;
    } else if (!last_hyphen_joined_) {
        text_ += ' ';
    }
    text_ += line.text;
    last_hyphen_joined_ = line.hyphen_joined;
    return ended;
}

// The unit gathered so far, as one record, cited down to the unit. Its
// text moves to given_text_, so that the next unit gathers in text_.
const cited_record *unit_gatherer::end_work()
{
    if (!gathering_)
        return nullptr;
    given_text_.swap(text_);
    cite_levels(first_, *names_, urn_, static_cast<size_t>(unit_level_) + 1, cited_);
    cited_.text = given_text_;
    gathering_ = false;
    return &cited_;
}

} // namespace exporter
