// CTS URNs and passages (see export.h).
#include "export.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace exporter {

cts_names cts_of(language lang)
{
    if (lang == language::latin)
        return {"latinLit", "phi", "la", "Latin"};
    return {"greekLit", "tlg", "grc", "Ancient Greek"};
}

namespace {

// A level's value is at most the digits of a number and a level's text.
constexpr size_t LEVEL_VALUE_ROOM = 16 + LINE_TEXT_WIDTH;

// The value of a level (export.h), written at out, which has room for
// LEVEL_VALUE_ROOM bytes. Returns its length.
size_t put_level_value(char *out, const records::level_value &level, bool heading_lowest)
{
    const size_t text = level.text.size();
    if ((heading_lowest || level.number == 0) && text != 0) {
        std::memcpy(out, level.text.data(), text);
        return text;
    }
    const auto [end, error] = std::to_chars(out, out + 16, level.number);
    if (text != 0)
        std::memcpy(end, level.text.data(), text);
    return static_cast<size_t>(end - out) + text;
}

} // namespace

std::string level_value(const records::level_value &level, bool heading_lowest)
{
    char value[LEVEL_VALUE_ROOM];
    return std::string(value, put_level_value(value, level, heading_lowest));
}

namespace {

bool same_source(const level_source &source, const records::level_value &level, bool heading_lowest)
{
    return source.number == level.number && source.heading_lowest == heading_lowest && source.text == level.text;
}

void keep_source(level_source &source, const records::level_value &level, bool heading_lowest)
{
    source.number = level.number;
    if (source.text != level.text)
        source.text = level.text;
    source.heading_lowest = heading_lowest;
}

// True when r was cited last for these names, work URN and depth, so that
// its values may be kept where their levels did not change.
bool cited_for(const cited_record &r, const work_names &names, const std::string &work_urn, size_t depth)
{
    return r.cited_names == &names && r.cited_work_urn == &work_urn && r.sources.size() == depth
           && r.urn.size() > work_urn.size();
}

// The first of the depth levels whose value r does not hold already.
size_t first_changed_level(const records::line_record &line, const work_names &names, size_t depth,
                           const cited_record &r)
{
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

// Copies count bytes, as memcpy does: a value is mostly a few digits, for
// which a call of memcpy costs more than the copy. Two loads and stores of
// a fixed width that overlap cover any count from that width to twice it.
template <typename Word>
inline void copy_words(char *to, const char *from, size_t count)
{
    Word head, tail;
    std::memcpy(&head, from, sizeof head);
    std::memcpy(&tail, from + count - sizeof tail, sizeof tail);
    std::memcpy(to, &head, sizeof head);
    std::memcpy(to + count - sizeof tail, &tail, sizeof tail);
}

inline void copy_short(char *to, const char *from, size_t count)
{
    if (count >= 8 && count <= 16)
        copy_words<uint64_t>(to, from, count);
    else if (count >= 4 && count < 8)
        copy_words<uint32_t>(to, from, count);
    else if (count >= 2 && count < 4)
        copy_words<uint16_t>(to, from, count);
    else if (count == 1)
        *to = *from;
    else if (count > 16)
        std::memcpy(to, from, count);
}

// The value of level i, the last of r's, made again where it is as long
// as before: written over the old one in the value, the passage and the
// URN, with nothing moved. From line to line mostly the lowest level
// alone changes, by one. False when the length differs.
bool rewrite_last_value(const records::level_value &level, bool heading_lowest, size_t i, size_t work_urn_size,
                        cited_record &r)
{
    char value[LEVEL_VALUE_ROOM];
    const size_t length = put_level_value(value, level, heading_lowest);
    std::string &old = r.values[i];
    if (length != old.size())
        return false;
    const size_t at = r.value_ends[i] - length;
    copy_short(old.data(), value, length);
    copy_short(r.passage.data() + at, value, length);
    copy_short(r.urn.data() + work_urn_size + 1 + at, value, length);
    keep_source(r.sources[i], level, heading_lowest);
    return true;
}

// The value of level i, the last of r's, where its number is one higher
// than before and it has no text, nor had one (the next line, mostly):
// the value is the number's digits, so the old one's last digit, unless a
// 9, moves on by one where it is, in the value, the passage and the URN.
// False, with nothing done, for any other value or a 9.
[[gnu::always_inline]] inline bool step_last_value(const records::level_value &level, bool heading_lowest, size_t i,
                                                   size_t work_urn_size, cited_record &r)
{
    level_source &source = r.sources[i];
    if (int64_t{level.number} != int64_t{source.number} + 1 || source.number < 1 || !level.text.empty()
        || !source.text.empty())
        return false;
    std::string &old = r.values[i];
    const char last = old.back();
    if (last == '9')
        return false;
    const size_t at = r.value_ends[i] - 1;
    old.back() = static_cast<char>(last + 1);
    r.passage[at] = static_cast<char>(last + 1);
    r.urn[work_urn_size + 1 + at] = static_cast<char>(last + 1);
    source.number = level.number;
    source.heading_lowest = heading_lowest;
    return true;
}

// The next line after the one r was cited from, where only level z moved
// (lowest_only), z is the work's lowest level and all its levels are
// cited: the values of the outer levels stay, and z's moves on in place
// (step_last_value), or where that cannot be (a 9 that carries, a text)
// is made again over the old one when it is as long (rewrite_last_value).
// False, with nothing done, otherwise.
bool step_next_line(const records::line_record &line, const work_names &names, const std::string &work_urn,
                    size_t depth, cited_record &r)
{
    constexpr size_t lowest = LINE_LEVELS - 1;
    const size_t levels = names.levels.size();
    if (!line.lowest_only || line.sequence != r.cited_sequence + 1 || depth < levels || levels == 0
        || names.levels[levels - 1].level != static_cast<int32_t>(lowest) || !cited_for(r, names, work_urn, levels))
        return false;
    const records::level_value &z = line.levels[lowest];
    if (!step_last_value(z, line.heading, levels - 1, work_urn.size(), r)
        && !rewrite_last_value(z, line.heading, levels - 1, work_urn.size(), r))
        return false;
    r.line = &line;
    r.heading = line.heading;
    return true;
}

// cite_levels past the next line's step: the levels from the first that
// changed made again.
[[gnu::noinline]] void cite_changed_levels(const records::line_record &line, const work_names &names,
                                           const std::string &work_urn, size_t depth, cited_record &r)
{
    r.line = &line;
    r.heading = line.heading;
    depth = std::min(depth, names.levels.size());
    const bool again = cited_for(r, names, work_urn, depth);
    const size_t kept = again ? first_changed_level(line, names, depth, r) : 0;
    if (again && kept == depth && depth > 0)
        return; // the same citation as the record before
    const auto level_of = [&line, &names](size_t i) -> const records::level_value & {
        return line.levels[static_cast<size_t>(names.levels[i].level)];
    };
    const auto heading_lowest = [&line, &names](size_t i) { return i + 1 == names.levels.size() && line.heading; };
    if (again && kept + 1 == depth
        && (step_last_value(level_of(kept), heading_lowest(kept), kept, work_urn.size(), r)
            || rewrite_last_value(level_of(kept), heading_lowest(kept), kept, work_urn.size(), r)))
        return;
    if (kept == 0) {
        r.values.resize(depth);
        r.sources.resize(depth);
        r.value_ends.resize(depth);
    }
    r.passage.resize(kept == 0 ? 0 : r.value_ends[kept - 1]);
    for (size_t i = kept; i < depth; i++) {
        char value[LEVEL_VALUE_ROOM];
        const size_t length = put_level_value(value, level_of(i), heading_lowest(i));
        r.values[i].assign(value, length);
        keep_source(r.sources[i], level_of(i), heading_lowest(i));
        if (i > 0)
            r.passage += '.';
        r.passage.append(value, length);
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

} // namespace

void cite_levels(const records::line_record &line, const work_names &names, const std::string &work_urn,
                 size_t depth, cited_record &r)
{
    if (!step_next_line(line, names, work_urn, depth, r))
        cite_changed_levels(line, names, work_urn, depth, r);
    r.cited_sequence = line.sequence;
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
