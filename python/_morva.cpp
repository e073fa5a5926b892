// The extension module under the Python package morva: the C++ interface
// of libmorva with the interpreter's lock released while the converter runs.
#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <new>
#include <mutex>
#include <optional>
#include <string_view>
#include <string>
#include <thread>
#include <vector>

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "morva/morva.h"

namespace py = pybind11;

namespace {

// Code units gathered without the zeroing and the per-unit checks of a
// vector: room for a piece's worst case is made first, then written.
template <typename unit> class unit_buffer {
public:
    unit_buffer() = default;
    ~unit_buffer() { std::free(units_); }
    unit_buffer(const unit_buffer &) = delete;
    unit_buffer &operator=(const unit_buffer &) = delete;

    // Room for count more units at the end.
    unit *room(size_t count)
    {
        if (size_ + count > capacity_) {
            const size_t wanted = std::max(size_ + count, capacity_ + capacity_ / 2);
            void *grown = std::realloc(units_, wanted * sizeof(unit));
            if (grown == nullptr)
                throw std::bad_alloc();
            units_ = static_cast<unit *>(grown);
            capacity_ = wanted;
        }
        return units_ + size_;
    }
    void reserve(size_t count) { room(count); }
    void grow_by(size_t count) { size_ += count; }
    const unit *data() const { return units_; }
    size_t size() const { return size_; }
    void release()
    {
        std::free(units_);
        units_ = nullptr;
        size_ = capacity_ = 0;
    }

private:
    unit *units_ = nullptr;
    size_t size_ = 0, capacity_ = 0;
};

// The converter's UTF-8 text decoded into code units as it comes, in a
// thread of the library's while the conversion runs, so that making the
// str costs little more than the conversion: Python's own decoder, after
// the conversion, took twice the conversion's time. Units of two bytes
// until a character beyond them comes, then of four. At an invalid byte
// the rest is kept as it is for Python's decoder, which raises its
// UnicodeDecodeError.
class text_decoder {
public:
    explicit text_decoder(size_t expected)
    {
        if (expected > 0)
            narrow_.reserve(expected);
    }

    void take(std::string_view piece)
    {
        if (invalid_) {
            undecoded_.append(piece);
            return;
        }
        if (!undecoded_.empty()) {
            // The end of the sequence that the last piece began.
            const auto lead = static_cast<unsigned char>(undecoded_[0]);
            const size_t needed = (lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2) - undecoded_.size();
            undecoded_.append(piece.substr(0, needed));
            if (piece.size() < needed)
                return;
            const std::string sequence = std::move(undecoded_);
            undecoded_.clear();
            decode(sequence);
            piece.remove_prefix(needed);
            if (invalid_) {
                undecoded_.append(piece);
                return;
            }
        }
        decode(piece);
    }

    // The str; a UnicodeDecodeError for an invalid or unfinished text.
    py::str finish()
    {
        check();
        PyObject *text = PyUnicode_New(static_cast<Py_ssize_t>(size()), widest());
        if (text == nullptr)
            throw py::error_already_set();
        write_into(text, 0);
        return py::reinterpret_steal<py::str>(text);
    }

    // For a text decoded in parts: raises the UnicodeDecodeError of an
    // invalid or unfinished part; the part's characters, the widest (as
    // the maxchar of PyUnicode_New), and the characters written into text
    // from position at.
    void check() const
    {
        if (undecoded_.empty())
            return;
        PyObject *failed =
            PyUnicode_DecodeUTF8(undecoded_.data(), static_cast<Py_ssize_t>(undecoded_.size()), "strict");
        Py_XDECREF(failed);
        if (failed == nullptr)
            throw py::error_already_set();
    }
    size_t size() const { return wide_units_ ? wide_.size() : narrow_.size(); }
    Py_UCS4 widest() const { return max_ < 0x80 ? 0x7F : max_ < 0x100 ? 0xFF : max_ < 0x10000 ? 0xFFFF : 0x10FFFF; }
    void write_into(PyObject *text, Py_ssize_t at) const
    {
        if (wide_units_)
            write_units(wide_, text, at);
        else
            write_units(narrow_, text, at);
    }

private:
    void decode(std::string_view bytes)
    {
        if (!wide_units_ && bytes.size() >= 4 * streams && decode_interleaved(bytes))
            return;
        decode_plainly(bytes);
    }

    void decode_plainly(std::string_view bytes)
    {
        size_t at = 0;
        for (;;) {
            const stop why = wide_units_ ? decode_into(bytes, at, wide_) : decode_into(bytes, at, narrow_);
            if (why != stop::too_wide)
                break;
            widen();
        }
        if (at < bytes.size())
            undecoded_.assign(bytes.substr(at));
    }

    // A piece decoded as four runs at once, from four character starts:
    // one run waits for each byte it loads before it knows where the next
    // character begins; four such chains in one loop overlap. False, with
    // nothing decoded, when a run meets what fast_step does not take (the
    // piece is then decoded plainly).
    static constexpr size_t streams = 4;
    bool decode_interleaved(std::string_view bytes)
    {
        const auto *b = reinterpret_cast<const unsigned char *>(bytes.data());
        const size_t size = bytes.size();
        std::array<size_t, streams + 1> bounds{};
        for (size_t k = 1; k < streams; k++) {
            size_t at = k * size / streams;
            while (at < size && (b[at] & 0xC0) == 0x80)
                at++;
            bounds[k] = at;
        }
        bounds[streams] = size - 3; // the last three bytes go plainly: fast_step reads four
        // The runs' units, reused by each thread from piece to piece.
        thread_local std::array<std::vector<uint16_t>, streams> scratch;
        std::array<size_t, streams> at{};
        std::array<uint16_t *, streams> out{};
        for (size_t k = 0; k < streams; k++) {
            at[k] = bounds[k];
            if (scratch[k].size() < bounds[k + 1] - bounds[k] + 4)
                scratch[k].resize(bounds[k + 1] - bounds[k] + 4);
            out[k] = scratch[k].data();
        }
        uint32_t widest = max_;
        if (!run_four(b, bounds, at, out, widest))
            return false;
        for (size_t k = 0; k < streams; k++) {
            const size_t count = static_cast<size_t>(out[k] - scratch[k].data());
            std::memcpy(narrow_.room(count), scratch[k].data(), count * sizeof(uint16_t));
            narrow_.grow_by(count);
        }
        max_ = widest;
        decode_plainly(bytes.substr(at[streams - 1]));
        return true;
    }

    // The four runs, a step of each in turn (in locals, which the compiler
    // keeps in registers) while all go on, then each to its end.
    static bool run_four(const unsigned char *b, const std::array<size_t, streams + 1> &bounds,
                         std::array<size_t, streams> &at, std::array<uint16_t *, streams> &out, uint32_t &widest)
    {
        size_t a0 = at[0], a1 = at[1], a2 = at[2], a3 = at[3];
        uint16_t *o0 = out[0], *o1 = out[1], *o2 = out[2], *o3 = out[3];
        uint32_t w0 = widest, w1 = widest, w2 = widest, w3 = widest;
        bool fine = true;
        while (fine && a0 < bounds[1] && a1 < bounds[2] && a2 < bounds[3] && a3 < bounds[4])
            // Every run steps (no short-circuit), so that the four overlap.
            fine = (static_cast<int>(fast_step(b, a0, o0, w0)) & static_cast<int>(fast_step(b, a1, o1, w1)) &
                    static_cast<int>(fast_step(b, a2, o2, w2)) & static_cast<int>(fast_step(b, a3, o3, w3))) != 0;
        while (fine && a0 < bounds[1])
            fine = fast_step(b, a0, o0, w0);
        while (fine && a1 < bounds[2])
            fine = fast_step(b, a1, o1, w1);
        while (fine && a2 < bounds[3])
            fine = fast_step(b, a2, o2, w2);
        while (fine && a3 < bounds[4])
            fine = fast_step(b, a3, o3, w3);
        at = {a0, a1, a2, a3};
        out = {o0, o1, o2, o3};
        widest = std::max({w0, w1, w2, w3});
        return fine;
    }

    // One character of two-byte units at at, if it is well-formed and fits.
    static inline __attribute__((always_inline)) bool fast_step(const unsigned char *b, size_t &at,
                                                                uint16_t *&out, uint32_t &widest)
    {
        uint32_t w = 0;
        std::memcpy(&w, b + at, sizeof w);
        const uint32_t lead = w & 0xFF, b1 = (w >> 8) & 0x3F, b2 = (w >> 16) & 0x3F;
        const uint32_t length = utf8_length[lead];
        const uint32_t values[5] = {0, lead, (lead & 0x1F) << 6 | b1, (lead & 0x0F) << 12 | b1 << 6 | b2, 0x110000};
        const uint32_t code = values[length];
        const bool fine = ((w & continuation_mask[length]) == continuation_bits[length]) &
                          (code >= least_code[length]) & ((code & 0xFFFFF800) != 0xD800) & (code <= 0xFFFF);
        // Written and passed over only when fine, without a branch.
        widest = std::max(widest, code & (fine ? 0xFFFFFFFFU : 0U));
        *out = static_cast<uint16_t>(code);
        out += fine;
        at += fine ? length : 0;
        return fine;
    }

    // Why decode_into stopped: at the end of the bytes, at an unfinished
    // sequence there, at an invalid byte, or, in units of two bytes, at a
    // character beyond them.
    enum class stop { end, unfinished, invalid, too_wide };

    // Decodes from at (moved past what was decoded): runs of well-formed
    // characters by fast_run, each other character (and the last three
    // bytes) by the exact steps below.
    template <typename unit> stop decode_into(std::string_view bytes, size_t &at, unit_buffer<unit> &units)
    {
        const auto *b = reinterpret_cast<const unsigned char *>(bytes.data());
        const size_t end = bytes.size();
        unit *const first = units.room(end - at);
        unit *out = first;
        stop why = stop::end;
        while (at < end) {
            fast_run(b, end, at, out);
            if (at == end)
                break;
            const unsigned char lead = b[at];
            if (lead < 0x80) {
                *out++ = lead;
                at++;
                continue;
            }
            const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
            uint32_t code = 0;
            if (lead < 0xC2 || lead > 0xF4 || !sequence_value(b + at, std::min(length, end - at), code)) {
                invalid_ = true;
                why = stop::invalid;
                break;
            }
            if (at + length > end) {
                why = stop::unfinished;
                break;
            }
            if (sizeof(unit) == 2 && code > 0xFFFF) {
                why = stop::too_wide;
                break;
            }
            max_ = std::max(max_, code);
            *out++ = static_cast<unit>(code);
            at += length;
        }
        units.grow_by(static_cast<size_t>(out - first));
        return why;
    }

    // Decodes while four bytes remain and each character is well-formed
    // and fits the unit, without a branch on the character's length (the
    // lengths of Greek text alternate too irregularly to be predicted):
    // every length's value is made and the right one chosen. Stops before
    // the first character that the exact steps must take.
    template <typename unit> void fast_run(const unsigned char *b, size_t end, size_t &at, unit *&out)
    {
        uint32_t widest = max_;
        unit *o = out;
        size_t i = at;
        while (i + 4 <= end) {
            uint32_t w = 0;
            std::memcpy(&w, b + i, sizeof w);
            const uint32_t lead = w & 0xFF, b1 = (w >> 8) & 0x3F, b2 = (w >> 16) & 0x3F, b3 = (w >> 24) & 0x3F;
            const uint32_t length = utf8_length[lead];
            const uint32_t two = (lead & 0x1F) << 6 | b1, three = (lead & 0x0F) << 12 | b1 << 6 | b2,
                           four = (lead & 0x07) << 18 | b1 << 12 | b2 << 6 | b3;
            const uint32_t values[5] = {0, lead, two, three, four};
            const uint32_t code = values[length];
            const bool well_formed = (w & continuation_mask[length]) == continuation_bits[length] &&
                                     code >= least_code[length] && (code & 0xFFFFF800) != 0xD800 &&
                                     code <= (sizeof(unit) == 2 ? 0xFFFFu : 0x10FFFFu);
            if (!well_formed)
                break;
            widest = std::max(widest, code);
            *o++ = static_cast<unit>(code);
            i += length;
        }
        max_ = widest;
        out = o;
        at = i;
    }

    // Per lead byte: the length of its sequence, 0 for a byte that
    // begins none (a continuation byte, C0, C1, F5..FF).
    static constexpr std::array<uint8_t, 256> utf8_length = [] {
        std::array<uint8_t, 256> lengths{};
        for (size_t lead = 0; lead < 256; lead++)
            lengths[lead] = lead < 0x80 ? 1 : lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
        return lengths;
    }();
    // Per length (0..4): the continuation bytes' top bits as a little-endian
    // word holds them, and the least character of that length (none for 0).
    static constexpr uint32_t continuation_mask[5] = {0, 0, 0xC000, 0xC0C000, 0xC0C0C000};
    static constexpr uint32_t continuation_bits[5] = {1, 0, 0x8000, 0x808000, 0x80808000};
    static constexpr uint32_t least_code[5] = {0, 0, 0x80, 0x800, 0x10000};

    static bool has_high_byte(const unsigned char *eight)
    {
        uint64_t word = 0;
        std::memcpy(&word, eight, sizeof word);
        return (word & 0x8080808080808080U) != 0;
    }

    // The character of a sequence of two to four bytes, of which the first
    // present are given (an unfinished one is checked as far as it goes);
    // false when it is no well-formed UTF-8 (an overlong form, a
    // surrogate, beyond U+10FFFF).
    static bool sequence_value(const unsigned char *b, size_t present, uint32_t &code)
    {
        for (size_t i = 1; i < present; i++)
            if ((b[i] & 0xC0) != 0x80)
                return false;
        const size_t length = b[0] >= 0xF0 ? 4 : b[0] >= 0xE0 ? 3 : 2;
        if (present < 2)
            return true;
        if (length == 2) {
            code = (uint32_t{b[0]} & 0x1F) << 6 | (b[1] & 0x3F);
            return true;
        }
        // The second byte alone decides an overlong form, a surrogate and
        // a character beyond U+10FFFF.
        const uint32_t top = (uint32_t{b[0]} & 0x0F) << 6 | (b[1] & 0x3F);
        if (length == 3 && (top < 0x20 || (top >= 0x360 && top < 0x380)))
            return false;
        if (length == 4 && (top < 0x10 || top >= 0x110))
            return false;
        if (present < length)
            return true;
        if (length == 3) {
            code = (uint32_t{b[0]} & 0x0F) << 12 | (uint32_t{b[1]} & 0x3F) << 6 | (b[2] & 0x3F);
            return true;
        }
        code = (uint32_t{b[0]} & 0x07) << 18 | (uint32_t{b[1]} & 0x3F) << 12 | (uint32_t{b[2]} & 0x3F) << 6 |
               (b[3] & 0x3F);
        return true;
    }

    void widen()
    {
        uint32_t *out = wide_.room(narrow_.size() * 2);
        for (size_t i = 0; i < narrow_.size(); i++)
            out[i] = narrow_.data()[i];
        wide_.grow_by(narrow_.size());
        narrow_.release();
        wide_units_ = true;
    }

    // The units into a str at least as wide as they need (the narrowest
    // kind that holds every part's characters, as Python makes every str).
    template <typename unit> static void write_units(const unit_buffer<unit> &units, PyObject *text, Py_ssize_t at)
    {
        const int kind = PyUnicode_KIND(text);
        void *data = PyUnicode_DATA(text);
        if (static_cast<size_t>(kind) == sizeof(unit)) {
            std::memcpy(static_cast<char *>(data) + static_cast<size_t>(at) * sizeof(unit), units.data(),
                        units.size() * sizeof(unit));
            return;
        }
        for (size_t i = 0; i < units.size(); i++)
            PyUnicode_WRITE(kind, data, at + static_cast<Py_ssize_t>(i), units.data()[i]);
    }

    unit_buffer<uint16_t> narrow_;
    unit_buffer<uint32_t> wide_;
    bool wide_units_ = false, invalid_ = false;
    uint32_t max_ = 0;
    std::string undecoded_; // an unfinished sequence at a piece's end, or the rest after an invalid byte
};

// The text decoded in parts by a few threads at once: one thread alone
// decodes more slowly than the converter writes. Each piece that comes is
// cut after its last whole character (the rest begins the next part) and
// decoded by the next free worker into a text_decoder of its own; finish
// puts the parts together in order.
class parallel_decoder {
public:
    parallel_decoder()
    {
        for (size_t i = 0; i < workers; i++)
            threads_.emplace_back([this] { work(); });
    }
    ~parallel_decoder() { stop(); }
    parallel_decoder(const parallel_decoder &) = delete;
    parallel_decoder &operator=(const parallel_decoder &) = delete;

    // In the library's thread, piece by piece.
    void take(std::string_view piece)
    {
        auto made = std::make_unique<part>();
        const size_t cut = whole_characters(piece);
        made->bytes.reserve(carried_.size() + cut);
        made->bytes.append(carried_).append(piece.substr(0, cut));
        carried_.assign(piece.substr(cut));
        const std::lock_guard<std::mutex> held(mutex_);
        parts_.push_back(std::move(made));
        waiting_.push_back(parts_.back().get());
        ready_.notify_one();
    }

    // Once the conversion has ended, with the interpreter's lock.
    py::str finish()
    {
        {
            const py::gil_scoped_release unlocked;
            stop();
        }
        text_decoder rest(carried_.size());
        rest.take(carried_);
        size_t count = rest.size();
        Py_UCS4 widest = rest.widest();
        for (const auto &p : parts_) {
            p->decoded.check();
            count += p->decoded.size();
            widest = std::max(widest, p->decoded.widest());
        }
        rest.check();
        PyObject *text = PyUnicode_New(static_cast<Py_ssize_t>(count), widest);
        if (text == nullptr)
            throw py::error_already_set();
        Py_ssize_t at = 0;
        for (const auto &p : parts_) {
            p->decoded.write_into(text, at);
            at += static_cast<Py_ssize_t>(p->decoded.size());
        }
        rest.write_into(text, at);
        return py::reinterpret_steal<py::str>(text);
    }

private:
    static constexpr size_t workers = 3;
    struct part {
        std::string bytes;
        text_decoder decoded{0};
    };

    // Where the last character of piece that is whole ends.
    static size_t whole_characters(std::string_view piece)
    {
        size_t start = piece.size();
        for (size_t back = 0; back < 4 && start > 0; back++) {
            start--;
            const auto byte = static_cast<unsigned char>(piece[start]);
            if ((byte & 0xC0) == 0x80)
                continue;
            const size_t length = byte < 0xC0 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
            return start + length <= piece.size() ? piece.size() : start;
        }
        return piece.size(); // continuation bytes alone: invalid, which the decoding says
    }

    void work()
    {
        for (;;) {
            part *next = nullptr;
            {
                std::unique_lock<std::mutex> held(mutex_);
                ready_.wait(held, [this] { return !waiting_.empty() || stopping_; });
                if (waiting_.empty())
                    return;
                next = waiting_.front();
                waiting_.pop_front();
            }
            next->decoded.take(next->bytes);
            next->bytes = std::string(); // only the units are needed now
        }
    }

    // Lets the workers finish what is waiting, and waits for them.
    void stop()
    {
        {
            const std::lock_guard<std::mutex> held(mutex_);
            stopping_ = true;
            ready_.notify_all();
        }
        for (std::thread &t : threads_)
            if (t.joinable())
                t.join();
    }

    std::string carried_; // the library's thread's alone
    std::mutex mutex_;
    std::condition_variable ready_;
    std::vector<std::unique_ptr<part>> parts_; // in order; their decoders filled by the workers
    std::deque<part *> waiting_;
    bool stopping_ = false;
    std::vector<std::thread> threads_; // last: they start once the rest is made
};

// (status, text, messages): the text a str, the messages bytes, which the
// package decodes.
template <typename Convert> py::tuple decoded_conversion(Convert convert)
{
    parallel_decoder decoder;
    libmorva::conversion result;
    {
        const py::gil_scoped_release unlocked;
        result = convert([&decoder](std::string_view piece) { decoder.take(piece); });
    }
    py::str text = decoder.finish();
    return py::make_tuple(result.status, text, py::bytes(result.messages));
}

// (status, text, messages), all three bytes: the text as the converter
// wrote it, for a caller that compares bytes.
py::tuple convert_to_bytes(const py::bytes &data, const std::vector<std::string> &options)
{
    const std::string input = data;
    libmorva::conversion result;
    {
        const py::gil_scoped_release unlocked;
        result = libmorva::convert(input, options);
    }
    return py::make_tuple(result.status, py::bytes(result.text), py::bytes(result.messages));
}

py::tuple convert_to_text(const py::bytes &data, const std::vector<std::string> &options)
{
    char *bytes = nullptr;
    Py_ssize_t size = 0;
    if (PyBytes_AsStringAndSize(data.ptr(), &bytes, &size) != 0)
        throw py::error_already_set();
    // The bytes object stays alive (data holds it) and unchanged (bytes
    // are immutable) while the lock is released.
    const std::string_view input(bytes, static_cast<size_t>(size));
    return decoded_conversion([&](const libmorva::text_sink &take) {
        return libmorva::convert(input, options, take);
    });
}

py::tuple convert_file_to_text(const std::string &path, const std::vector<std::string> &options)
{
    return decoded_conversion([&](const libmorva::text_sink &take) {
        return libmorva::convert_file(path, options, take);
    });
}

// The keys of a line's dicts, made once.
struct dict_keys {
    py::str urn{"urn"}, author{"author"}, work{"work"}, citation{"citation"}, passage{"passage"}, head{"head"},
        text{"text"}, id{"id"}, name{"name"}, title{"title"};
};

const dict_keys &keys()
{
    static const dict_keys *made = new dict_keys(); // never freed: it outlives the interpreter's end
    return *made;
}

py::str utf8(const std::string &text)
{
    PyObject *made = PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "strict");
    if (made == nullptr)
        throw py::error_already_set();
    return py::reinterpret_steal<py::str>(made);
}

py::object none_if_empty(const std::string &text)
{
    return text.empty() ? py::object(py::none()) : py::object(utf8(text));
}

// The strings that the lines of one work share (str objects are immutable:
// every line's dicts may hold the same ones).
struct work_strings {
    std::string author_id, work_id; // whose strings these are
    py::object author_id_str, author_name, work_id_str, title;
    std::vector<std::string> level_names;
    std::vector<py::str> level_keys;
};

void set(PyObject *dict, const py::str &key, PyObject *value)
{
    if (value == nullptr || PyDict_SetItem(dict, key.ptr(), value) != 0)
        throw py::error_already_set();
}

void refresh_work(work_strings &w, const libmorva::line &l)
{
    if (w.author_id != l.author_id || w.work_id != l.work_id || !w.author_id_str) {
        w.author_id = l.author_id;
        w.work_id = l.work_id;
        w.author_id_str = utf8(l.author_id);
        w.author_name = none_if_empty(l.author_name);
        w.work_id_str = utf8(l.work_id);
        w.title = none_if_empty(l.title);
        w.level_names.clear();
        w.level_keys.clear();
    }
    if (w.level_names.size() == l.citation.size())
        return;
    w.level_names.clear();
    w.level_keys.clear();
    for (const libmorva::citation_level &level : l.citation) {
        w.level_names.push_back(level.name);
        w.level_keys.push_back(utf8(level.name));
    }
}

// A line as the JSON Lines export's object: fresh dicts for every line
// (a caller may change one), the work's strings shared.
py::dict line_dict(const libmorva::line &l, work_strings &w)
{
    refresh_work(w, l);
    const dict_keys &k = keys();
    py::dict author, work, citation, line;
    set(author.ptr(), k.id, w.author_id_str.ptr());
    set(author.ptr(), k.name, w.author_name.ptr());
    set(work.ptr(), k.id, w.work_id_str.ptr());
    set(work.ptr(), k.title, w.title.ptr());
    for (size_t i = 0; i < l.citation.size(); i++) {
        const py::str key = l.citation[i].name == w.level_names[i] ? w.level_keys[i] : utf8(l.citation[i].name);
        set(citation.ptr(), key, utf8(l.citation[i].value).ptr());
    }
    set(line.ptr(), k.urn, utf8(l.urn).ptr());
    set(line.ptr(), k.author, author.ptr());
    set(line.ptr(), k.work, work.ptr());
    set(line.ptr(), k.citation, citation.ptr());
    set(line.ptr(), k.passage, utf8(l.passage).ptr());
    set(line.ptr(), k.head, l.head ? Py_True : Py_False);
    set(line.ptr(), k.text, utf8(l.text).ptr());
    return line;
}

libmorva::text_form form_named(const std::string &form)
{
    if (form == "nfc")
        return libmorva::text_form::nfc;
    if (form == "nfd")
        return libmorva::text_form::nfd;
    if (form == "raw")
        return libmorva::text_form::raw;
    throw py::value_error("form must be 'nfc', 'nfd' or 'raw', not '" + form + "'");
}

// What a reading thread hands to the iterator: batches of lines as they
// are converted, then the end (the result, or what was thrown).
class line_queue {
public:
    static constexpr size_t batch_size = 1024;

    // In the reading thread: one line more (dropped once the iterator is gone).
    void add(const libmorva::line &l)
    {
        filling_.push_back(l);
        if (filling_.size() == batch_size)
            hand_over();
    }
    void finish(const libmorva::lines_read &result, std::exception_ptr thrown)
    {
        hand_over();
        const std::lock_guard<std::mutex> held(mutex_);
        result_ = result;
        thrown_ = std::move(thrown);
        done_ = true;
        ready_.notify_all();
    }
    // In the iterator: the next batch into batch; false at the end.
    bool next_batch(std::vector<libmorva::line> &batch)
    {
        std::unique_lock<std::mutex> held(mutex_);
        ready_.wait(held, [this] { return !batches_.empty() || done_; });
        if (batches_.empty())
            return false;
        batch = std::move(batches_.front());
        batches_.pop_front();
        return true;
    }
    // Waits until the first batch or the end has come.
    void wait_for_start()
    {
        std::unique_lock<std::mutex> held(mutex_);
        ready_.wait(held, [this] { return !batches_.empty() || done_; });
    }
    void abandon()
    {
        const std::lock_guard<std::mutex> held(mutex_);
        abandoned_ = true;
        batches_.clear();
    }
    // After the end: what the read gave, or rethrows what it threw.
    const libmorva::lines_read &result() const
    {
        if (thrown_)
            std::rethrow_exception(thrown_);
        return result_;
    }

private:
    void hand_over()
    {
        const std::lock_guard<std::mutex> held(mutex_);
        if (!abandoned_ && !filling_.empty())
            batches_.push_back(std::move(filling_));
        filling_.clear();
        filling_.reserve(batch_size);
        ready_.notify_all();
    }

    std::vector<libmorva::line> filling_; // the reading thread's alone
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::vector<libmorva::line>> batches_;
    bool done_ = false, abandoned_ = false;
    libmorva::lines_read result_;
    std::exception_ptr thrown_;
};

// The lines of a file as a Python iterator of dicts. The file is converted
// in a thread of its own, ahead of the iteration and without waiting for
// it (so that two readers open in one Python thread never wait for each
// other): at most the lines of the one file are held, as C++ records. The
// constructor waits for the first lines, so that errors of the file and
// the options come from it.
class line_reader {
public:
    line_reader(const std::string &path, const libmorva::line_options &how)
        : thread_([this, path, how] { read(path, how); })
    {
        const py::gil_scoped_release unlocked;
        queue_.wait_for_start();
        if (!queue_.next_batch(batch_)) {
            thread_.join();
            queue_.result(); // rethrows what the read threw
        }
    }
    ~line_reader()
    {
        queue_.abandon();
        if (thread_.joinable()) {
            const py::gil_scoped_release unlocked;
            thread_.join();
        }
    }
    line_reader(const line_reader &) = delete;
    line_reader &operator=(const line_reader &) = delete;

    py::dict next()
    {
        if (at_ == batch_.size()) {
            bool more = false;
            {
                const py::gil_scoped_release unlocked;
                more = queue_.next_batch(batch_);
            }
            at_ = 0;
            if (!more) {
                batch_.clear();
                throw py::stop_iteration();
            }
        }
        return line_dict(batch_[at_++], work_);
    }

    // (status, messages) once the iteration is done.
    py::tuple result()
    {
        if (thread_.joinable()) {
            const py::gil_scoped_release unlocked;
            thread_.join();
        }
        const libmorva::lines_read &r = queue_.result();
        return py::make_tuple(r.status, py::bytes(r.messages));
    }

private:
    void read(const std::string &path, const libmorva::line_options &how)
    {
        try {
            const libmorva::lines_read r =
                libmorva::read_lines(path, how, [this](const libmorva::line &l) { queue_.add(l); });
            queue_.finish(r, nullptr);
        } catch (...) {
            queue_.finish({}, std::current_exception());
        }
    }

    line_queue queue_;
    std::vector<libmorva::line> batch_;
    size_t at_ = 0;
    work_strings work_;
    std::thread thread_; // last: it starts once the rest is made
};

std::unique_ptr<line_reader> open_lines(const std::string &path, std::optional<bool> latin, const std::string &form,
                                        const std::vector<std::string> &options, const std::string &tables,
                                        const std::string &unit)
{
    libmorva::line_options how;
    how.latin = latin;
    how.form = form_named(form);
    how.options = options;
    how.tables = tables;
    how.unit = unit;
    return std::make_unique<line_reader>(path, how);
}

// A file error as Python's OSError(errno, description, file name), which
// Python turns into FileNotFoundError, IsADirectoryError, ...
void translate_file_error(std::exception_ptr thrown)
{
    try {
        if (thrown)
            std::rethrow_exception(thrown);
    } catch (const libmorva::file_error &e) {
        py::object error = py::reinterpret_steal<py::object>(
            PyObject_CallFunction(PyExc_OSError, "isO", e.error(), std::strerror(e.error()),
                                  py::str(e.path()).ptr()));
        if (error)
            PyErr_SetObject(reinterpret_cast<PyObject *>(Py_TYPE(error.ptr())), error.ptr());
    }
}

} // namespace

PYBIND11_MODULE(_morva, module)
{
    module.doc() = "The converter of libmorva (use the package morva).";
    py::register_exception_translator(translate_file_error);
    module.def("convert", &convert_to_bytes, py::arg("data"), py::arg("options"),
               "Converts Beta Code bytes with the program's option words: (status, text, messages), as bytes.");
    module.def("convert_text", &convert_to_text, py::arg("data"), py::arg("options"),
               "Converts Beta Code bytes with the program's option words: (status, text as str, messages).");
    module.def("convert_file_text", &convert_file_to_text, py::arg("path"), py::arg("options"),
               "Converts the file at path with the program's option words: (status, text as str, messages).");
    py::class_<line_reader>(module, "LineReader",
                            "The lines of a file as dicts of the JSON Lines export, converted in a thread ahead "
                            "of the iteration; result() is (status, messages) at the end.")
        .def("__iter__", [](py::object self) { return self; })
        .def("__next__", &line_reader::next)
        .def("result", &line_reader::result);
    module.def("read_lines", &open_lines, py::arg("path"), py::arg("latin"), py::arg("form"), py::arg("options"),
               py::arg("tables"), py::arg("unit") = "", "A LineReader of the file at path (by unit when unit is given).");
    module.def("disc_tables_json", &libmorva::disc_tables_json, py::arg("directory"),
               py::call_guard<py::gil_scoped_release>(), "The tables of a disc directory as JSON text.");
    module.def("disc_text_files", &libmorva::disc_text_files, py::arg("directory"),
               py::call_guard<py::gil_scoped_release>(), "The names of a disc directory's text files.");
    module.def("disc_catalogue_json", &libmorva::disc_catalogue_json, py::arg("directory"),
               py::call_guard<py::gil_scoped_release>(), "The catalogue of a disc directory as JSON text.");
    module.attr("version") = libmorva::version();
}
