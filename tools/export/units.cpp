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
    lines_.clear();
    cited_ = cited_record(); // nothing of the last work's citations is kept
}

void unit_gatherer::take(const records::line_record &line, const emit &each)
{
    if (unit_level_ < 0 || line.heading) {
        cite_levels(line, *names_, urn_, names_->levels.size(), cited_);
        cited_.text = line.text;
        each(cited_);
        return;
    }
    // A unit goes on while the levels down to the unit's stay the same.
    if (!lines_.empty()) {
        const records::line_record &first = lines_.front();
        for (int32_t i = 0; i <= unit_level_; i++) {
            const auto level = static_cast<size_t>(names_->levels[static_cast<size_t>(i)].level);
            if (first.levels[level].number != line.levels[level].number ||
                first.levels[level].text != line.levels[level].text) {
                end_work(each);
                break;
            }
        }
    }
    lines_.push_back(line);
}

// The unit gathered so far, as one record: its lines' texts joined by a
// blank, or directly where the converter dropped a line-end hyphen.
void unit_gatherer::end_work(const emit &each)
{
    if (lines_.empty())
        return;
    text_.clear();
    for (size_t i = 0; i < lines_.size(); i++) {
        if (i > 0 && !lines_[i - 1].hyphen_joined)
            text_ += ' ';
        text_ += lines_[i].text;
    }
    cite_levels(lines_.front(), *names_, urn_, static_cast<size_t>(unit_level_) + 1, cited_);
    cited_.text = text_;
    each(cited_);
    lines_.clear();
}

} // namespace exporter
