// JSON Lines: one object per record, on one line:
//   {"urn": ..., "author": {"id": ..., "name": ...}, "work": {"id": ...,
//    "title": ...}, "citation": {LEVEL: VALUE, ...}, "passage": "1.1",
//    "head": false, "text": ...}
// The parts that stay the same for a work are written once when the work
// begins, and the parts that stay while the levels above the lowest do
// once for those (fixed_parts): most records are those parts copied, their
// lowest value three times and their text. Every string goes through the
// one JSON escape (text_escapes.h).
#include <emmintrin.h>

#include <algorithm>
#include <cstring>

#include "export.h"
#include "output_batch.h"
#include "text_escapes.h"

namespace exporter {

namespace {

// A name as a JSON string, or null when the tables leave it out.
void append_name_or_null(std::string &out, const std::string &name)
{
    if (name.empty())
        out += "null";
    else
        append_json_string(out, name);
}

// The author and work objects, the same for every record of a work, and
// the key that opens the citation: ,"author":{...},"work":{...},"citation":{
// Written by the same escape as every other string of a record, so that a
// name and a text of the same bytes come out alike.
std::string parts_of_work(const work_names &names)
{
    std::string parts = ",\"author\":{\"id\":";
    append_json_string(parts, names.author_id);
    parts += ",\"name\":";
    append_name_or_null(parts, names.author_name);
    parts += "},\"work\":{\"id\":";
    append_json_string(parts, names.work_id);
    parts += ",\"title\":";
    append_name_or_null(parts, names.title);
    parts += "},\"citation\":{";
    return parts;
}

constexpr std::string_view head_false = ",\"head\":false,\"text\":", head_true = ",\"head\":true,\"text\":",
                           after_citation = "},\"passage\":";

// The parts of a record that stay while the values of the levels above
// the lowest do, which is for most records of a work: a record is they
// with its lowest value between them, and its text.
//   head:    {"urn":"URN-OF-WORK:UPPER      UPPER: the upper values, each with a "."
//   middle:  ","author":...,"citation":{KEY:"VALUE",...,LOWEST-KEY:"
//   passage: "},"passage":"UPPER
//   then '"' and the head flag: ","head":false,"text": (or true)
// They are made by the same pieces as a record written piece by piece, and
// only of values and a URN that need no escape.
struct fixed_parts {
    static constexpr size_t not_made = static_cast<size_t>(-1);
    size_t levels = not_made;       // the number of values they are for
    std::vector<std::string> upper; // the values above the lowest
    bool usable = false;            // all that they hold needs no escape
    std::string upper_passage;      // the upper values joined, with a "." after them
    // The parts one after another, and 32 bytes more: each is copied by
    // whole pairs of vectors of 16 bytes.
    std::vector<char> bytes;
    size_t head_end = 0, middle_end = 0, passage_end = 0, head_false_end = 0, head_true_end = 0;

    // Copies bytes[from, to) to out by vectors, two at a time, and
    // returns the end.
    char *put(char *out, size_t from, size_t to) const
    {
        const char *in = bytes.data() + from;
        const auto move = [](char *o, const char *i) {
            _mm_storeu_si128(reinterpret_cast<__m128i *>(o), _mm_loadu_si128(reinterpret_cast<const __m128i *>(i)));
        };
        const size_t n = to - from;
        for (size_t i = 0; i < n; i += 32) {
            move(out + i, in + i);
            move(out + i + 16, in + i + 16);
        }
        return out + n;
    }
};

// The fixed parts and a lowest value of one length, one after another as a
// record that is no heading writes them (jsonl::make_line_head).
struct line_head {
    static constexpr size_t not_made = static_cast<size_t>(-1);
    size_t lowest_size = not_made; // the length of the lowest value it is for
    std::string bytes;
    size_t lowest_at[3] = {};      // where the lowest value goes: URN, citation, passage
    size_t passage_at = 0;         // where the passage begins
};

class jsonl final : public writer {
public:
    jsonl(std::FILE *out, const file_facts &facts) : batch_(out), lang_(facts.lang) {}

    bool begin_work(const work_names &names) override
    {
        between_ = parts_of_work(names);
        // A record's URN is the work's, ":" and its passage (cite_levels):
        // the work's part is escaped once, the passage once per record.
        urn_of_work_ = work_urn(lang_, names) + ":";
        urn_head_ = "{\"urn\":";
        append_json_string(urn_head_, urn_of_work_);
        urn_head_.pop_back(); // the closing quotation mark comes after the passage
        keys_.clear();
        for (const std::string &name : citation_keys(names)) {
            keys_.emplace_back();
            append_json_string(keys_.back(), name);
            keys_.back() += ':';
        }
        fixed_ = fixed_parts();
        head_.lowest_size = line_head::not_made;
        return true;
    }

    bool record(const cited_record &r) override
    {
        if (!fits_fixed_parts(r))
            make_fixed_parts(r);
        char *out = put_record(r);
        if (out == nullptr)
            return written(false);
        batch_.written_to(out);
        return true;
    }

    bool end_work() override { return written(batch_.flush()); }

private:
    // The record r at the end of the batch by the first way that holds
    // for it: the line head, the fixed parts, or piece by piece. Returns
    // the end, or nullptr when the batch could not be written.
    char *put_record(const cited_record &r)
    {
        if (fixed_.usable && !r.heading && is_plain_json(r.values.back())) {
            const std::string &lowest = r.values.back();
            if (lowest.size() != head_.lowest_size)
                make_line_head(lowest.size());
            char *out = batch_.room_for(head_.bytes.size() + json_text_room(r.text.size()) + 2);
            if (batch_.failed())
                return nullptr;
            if (put_line_head(out, r))
                return put_record_end(out + head_.bytes.size(), r.text);
        }
        if (fixed_.usable && is_cited_as_fixed_parts_say(r))
            return put_with_fixed_parts(r);
        return put_piece_by_piece(r);
    }

    // The line head: what a record that is no heading writes before its
    // text, when its lowest value is lowest_size bytes long: the fixed
    // parts with a lowest value of that length at its three places, all
    // in one piece, so that most records are one copy of it, their lowest
    // value put at its places and their text.
    void make_line_head(size_t lowest_size)
    {
        const fixed_parts &f = fixed_;
        const std::string lowest(lowest_size, '0');
        head_.bytes.resize(f.head_true_end + 3 * lowest_size + 32);
        char *const start = head_.bytes.data();
        char *out = put_bytes(f.put(start, 0, f.head_end), lowest);
        head_.lowest_at[0] = f.head_end;
        out = f.put(out, f.head_end, f.middle_end);
        head_.lowest_at[1] = static_cast<size_t>(out - start);
        out = put_bytes(out, lowest);
        out = f.put(out, f.middle_end, f.passage_end);
        head_.lowest_at[2] = static_cast<size_t>(out - start);
        out = put_bytes(out, lowest);
        head_.passage_at = head_.lowest_at[2] - f.upper_passage.size();
        out = f.put(out, f.passage_end, f.head_false_end);
        head_.bytes.resize(static_cast<size_t>(out - start));
        head_.lowest_size = lowest_size;
    }

    // Writes the line head at out with r's lowest value at its places,
    // and returns true when r's URN and passage are those it then holds
    // (the work's URN, the upper values and r's lowest value: what
    // is_cited_as_fixed_parts_say asks). False leaves out to be written
    // over by another way.
    bool put_line_head(char *out, const cited_record &r) const
    {
        const std::string &lowest = r.values.back();
        const size_t urn_at = urn_head_.size() - urn_of_work_.size();
        const size_t urn_size = head_.lowest_at[0] + lowest.size() - urn_at;
        if (r.urn.size() != urn_size || r.passage.size() != head_.lowest_at[2] + lowest.size() - head_.passage_at)
            return false;
        put_bytes(out, head_.bytes);
        for (const size_t at : head_.lowest_at)
            put_bytes(out + at, lowest);
        return same_bytes(out + urn_at, r.urn.data(), urn_size)
            && same_bytes(out + head_.passage_at, r.passage.data(), r.passage.size());
    }

    // A record whose citation is written piece by piece: its values and
    // passage escaped where they need it, and its URN when it is not the
    // work's and its passage. Returns the end, or nullptr when the batch
    // could not be written.
    char *put_piece_by_piece(const cited_record &r)
    {
        const size_t values = std::min(r.values.size(), keys_.size());
        const bool plain = values == r.values.size() && is_plain_citation(r);
        if (!plain)
            escape_citation(r, values);
        const bool of_work = is_urn_of_work(r);
        if (!of_work) {
            other_urn_ = "{\"urn\":";
            append_json_string(other_urn_, r.urn);
        }
        const std::string_view head = r.heading ? head_true : head_false;
        // Room for the record: its pieces as long as they are, the
        // passage (with its quotes) twice and every value with its key,
        // comma and quotes, and the text escaped at worst.
        size_t room = urn_head_.size() + other_urn_.size() + 2 * (r.passage.size() + passage_.size() + 2)
                      + between_.size() + after_citation.size() + head.size() + json_text_room(r.text.size()) + 2;
        for (size_t i = 0; i < values; i++)
            room += keys_[i].size() + (plain ? r.values[i].size() : escaped_[i].size()) + 3;
        char *out = batch_.room_for(room);
        if (batch_.failed())
            return nullptr;
        const std::string_view passage = plain ? std::string_view(r.passage) : std::string_view(passage_);
        if (of_work) {
            out = put_bytes(out, urn_head_);
            out = plain ? put_bytes(out, passage) : put_bytes(out, passage.substr(1, passage.size() - 2));
            *out++ = '"';
        } else {
            out = put_bytes(out, other_urn_);
        }
        out = put_bytes(out, between_);
        for (size_t i = 0; i < values; i++) {
            if (i > 0)
                *out++ = ',';
            out = put_bytes(out, keys_[i]);
            out = plain ? put_quoted(out, r.values[i]) : put_bytes(out, escaped_[i]);
        }
        out = put_bytes(out, after_citation);
        out = plain ? put_quoted(out, passage) : put_bytes(out, passage);
        out = put_bytes(out, head);
        return put_record_end(out, r.text);
    }

    static char *put_record_end(char *out, std::string_view text)
    {
        out = put_json_text(out, text);
        *out++ = '}';
        *out++ = '\n';
        return out;
    }

    // True when r has as many values as the fixed parts were made for,
    // and the same upper ones.
    bool fits_fixed_parts(const cited_record &r) const
    {
        if (r.values.size() != fixed_.levels)
            return false;
        for (size_t i = 0; i + 1 < r.values.size(); i++)
            if (!same_text(r.values[i], fixed_.upper[i]))
                return false;
        return true;
    }

    void make_fixed_parts(const cited_record &r)
    {
        fixed_parts &f = fixed_;
        head_.lowest_size = line_head::not_made;
        f.levels = r.values.size();
        f.upper.assign(r.values.begin(), r.values.end() - (r.values.empty() ? 0 : 1));
        f.upper_passage.clear();
        f.usable = !r.values.empty() && r.values.size() <= keys_.size() && is_plain_json(urn_of_work_);
        for (const std::string &value : f.upper) {
            f.usable = f.usable && is_plain_json(value);
            f.upper_passage.append(value).append(".");
        }
        if (!f.usable)
            return;
        std::string parts = urn_head_ + f.upper_passage;
        f.head_end = parts.size();
        parts += '"';
        parts += between_;
        for (size_t i = 0; i < f.levels; i++) {
            if (i > 0)
                parts += ',';
            parts.append(keys_[i]).append("\"");
            if (i + 1 < f.levels)
                parts.append(f.upper[i]).append("\"");
        }
        f.middle_end = parts.size();
        parts.append("\"").append(after_citation).append("\"").append(f.upper_passage);
        f.passage_end = parts.size();
        parts.append("\"").append(head_false);
        f.head_false_end = parts.size();
        parts.append("\"").append(head_true);
        f.head_true_end = parts.size();
        f.bytes.assign(parts.begin(), parts.end());
        f.bytes.resize(parts.size() + 32);
    }

    // True when r's URN is the work's, the upper values and the lowest one
    // joined by ".", and its passage the same values, so that the fixed
    // parts and r's lowest value say what r says. The head of the fixed
    // parts holds the URN but for the lowest value, after {"urn":".
    bool is_cited_as_fixed_parts_say(const cited_record &r) const
    {
        const std::string &lowest = r.values.back();
        const size_t urn_upper = urn_of_work_.size() + fixed_.upper_passage.size();
        const size_t urn_at = fixed_.head_end - urn_upper;
        return is_plain_json(lowest) && r.urn.size() == urn_upper + lowest.size()
            && r.passage.size() == fixed_.upper_passage.size() + lowest.size()
            && same_bytes(r.urn.data(), fixed_.bytes.data() + urn_at, urn_upper)
            && same_bytes(r.urn.data() + urn_upper, lowest.data(), lowest.size())
            && same_bytes(r.urn.data() + urn_of_work_.size(), r.passage.data(), r.passage.size());
    }

    char *put_with_fixed_parts(const cited_record &r)
    {
        const fixed_parts &f = fixed_;
        const std::string &lowest = r.values.back();
        char *out = batch_.room_for(f.head_true_end + 3 * lowest.size() + json_text_room(r.text.size()) + 2);
        if (batch_.failed())
            return nullptr;
        out = put_bytes(f.put(out, 0, f.head_end), lowest);
        out = put_bytes(f.put(out, f.head_end, f.middle_end), lowest);
        out = put_bytes(f.put(out, f.middle_end, f.passage_end), lowest);
        out = r.heading ? f.put(out, f.head_false_end, f.head_true_end) : f.put(out, f.passage_end, f.head_false_end);
        return put_record_end(out, r.text);
    }

    // True when r's URN is the work's followed by r's passage.
    bool is_urn_of_work(const cited_record &r) const
    {
        return r.urn.size() == urn_of_work_.size() + r.passage.size()
            && r.urn.compare(0, urn_of_work_.size(), urn_of_work_) == 0
            && r.urn.compare(urn_of_work_.size(), std::string::npos, r.passage) == 0;
    }

    // True when every value of r and its passage need no escape: each is
    // written in quotation marks as it is. The passage is the values
    // joined by ".", which then needs none either; a record whose passage
    // is longer or shorter than that is escaped as it is.
    static bool is_plain_citation(const cited_record &r)
    {
        size_t joined = r.values.empty() ? 0 : r.values.size() - 1;
        for (const std::string &value : r.values) {
            if (!is_plain_json(value))
                return false;
            joined += value.size();
        }
        return joined == r.passage.size();
    }

    // The values and passage of r as JSON strings, in escaped_ and passage_.
    void escape_citation(const cited_record &r, size_t values)
    {
        escaped_.resize(values);
        for (size_t i = 0; i < values; i++) {
            escaped_[i].clear();
            append_json_string(escaped_[i], r.values[i]);
        }
        passage_.clear();
        append_json_string(passage_, r.passage);
    }

    static char *put_quoted(char *out, std::string_view s)
    {
        *out++ = '"';
        out = put_bytes(out, s);
        *out++ = '"';
        return out;
    }

    output_batch batch_;
    language lang_;
    std::string between_, urn_of_work_, urn_head_, passage_, other_urn_;
    std::vector<std::string> keys_;
    std::vector<std::string> escaped_; // the values as JSON strings, when they need escapes
    fixed_parts fixed_;
    line_head head_;
};

} // namespace

std::unique_ptr<writer> jsonl_writer(std::FILE *out, const file_facts &facts)
{
    return std::make_unique<jsonl>(out, facts);
}

} // namespace exporter
