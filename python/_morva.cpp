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
#include <system_error>
#include <thread>
#include <vector>

#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "morva/morva.h"
#include "ucs2_decoder.h"

namespace py = pybind11;

namespace {

// The cores this process may run on (its affinity, which taskset and
// container limits narrow), at least one.
size_t usable_cores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

// Asks for transparent huge pages for the whole 2 MiB pages inside
// [data, data + size) before they are first touched: a large buffer
// then costs a fault per 2 MiB rather than per 4 KiB when it is filled
// and when it is freed. Only advice: where the kernel has none to give
// (or huge pages are off), nothing changes.
void advise_huge_pages(void *data, size_t size)
{
    constexpr uintptr_t huge_page = uintptr_t{1} << 21;
    const auto start = reinterpret_cast<uintptr_t>(data);
    const uintptr_t first = (start + huge_page - 1) & ~(huge_page - 1);
    const uintptr_t last = (start + size) & ~(huge_page - 1);
    if (last > first)
        madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE);
}

// The maxchar of PyUnicode_New for well-formed UTF-8 whose highest byte
// is highest: below 0x80 ASCII, up to the lead C3 U+00FF, below the lead
// F0 U+FFFF.
Py_UCS4 widest_of(unsigned char highest)
{
    return highest < 0x80 ? 0x7F : highest < 0xC4 ? 0xFF : highest < 0xF0 ? 0xFFFF : 0x10FFFF;
}

// The room of parts' bytes kept from one conversion for the next, a few
// rooms of a part each: fresh room costs a page fault per 4 KiB in the
// converting thread, where it delays the conversion itself, and the
// allocator gives rooms of this size back to the system at once.
class kept_rooms {
public:
    static constexpr size_t most = 8;

    // A kept room, or an empty string when none is kept.
    std::string take()
    {
        const std::lock_guard<std::mutex> held(mutex_);
        if (rooms_.empty())
            return {};
        std::string room = std::move(rooms_.back());
        rooms_.pop_back();
        return room;
    }
    // Keeps room, emptied, if it is of size at least and fewer than most are kept.
    void keep(std::string &&room, size_t size)
    {
        const std::lock_guard<std::mutex> held(mutex_);
        if (room.capacity() < size || rooms_.size() >= most)
            return;
        room.clear();
        rooms_.push_back(std::move(room));
    }

private:
    std::mutex mutex_;
    std::vector<std::string> rooms_;
};

kept_rooms &rooms_between_conversions()
{
    static kept_rooms *kept = new kept_rooms(); // never freed: it outlives the interpreter's end
    return *kept;
}

// The text decoded in parts by a few threads at once, while the converter
// writes it: one thread alone decodes more slowly than the converter
// writes. The pieces that come are gathered into parts of a megabyte or
// more, each cut after its last whole character (the rest begins the next
// part); the next free worker counts a part's characters and, once the
// parts before it are counted too, decodes it straight into the str at
// its place. A worker that takes the next part in order, with no other
// part waiting, knows its place at once and counts it as it decodes it:
// one pass over its bytes. The str is made before the conversion, in units of two bytes
// (Greek text needs them) and room for more characters than most texts
// have; finish cuts it to the text's length. A part that does not fit so
// (a character beyond U+FFFF, no room left, bytes that are no UTF-8)
// keeps its bytes for Python's decoder at the end (which raises the
// UnicodeDecodeError of bytes that are no UTF-8), and finish then makes a
// new str from the parts, as it does when every character is below U+0100
// (a str is always of the narrowest kind that holds its characters).
class parallel_decoder {
public:
    // room: the characters that the str is made with room for.
    explicit parallel_decoder(size_t room)
    {
        PyObject *made = PyUnicode_New(static_cast<Py_ssize_t>(room), 0xFFFF);
        if (made == nullptr) {
            // No room to be had at once: every part goes to Python's
            // decoder at the end instead.
            PyErr_Clear();
            room = 1;
            made = PyUnicode_New(1, 0xFFFF);
            if (made == nullptr)
                throw py::error_already_set();
        }
        text_ = py::reinterpret_steal<py::object>(made);
        room_ = room;
        units_ = static_cast<uint16_t *>(PyUnicode_DATA(made));
        advise_huge_pages(units_, room * sizeof(uint16_t));
    }
    ~parallel_decoder()
    {
        stop();
        kept_rooms &kept = rooms_between_conversions();
        kept.keep(std::move(gathered_), part_room);
        for (std::string &room : spare_)
            kept.keep(std::move(room), part_room);
        for (const auto &p : parts_)
            kept.keep(std::move(p->bytes), part_room);
    }
    parallel_decoder(const parallel_decoder &) = delete;
    parallel_decoder &operator=(const parallel_decoder &) = delete;

    // In the converting thread, piece by piece. Throws nothing: memory
    // that cannot be had is said by finish.
    void take(std::string_view piece)
    {
        try {
            if (gathered_.size() + piece.size() > gathered_.capacity() && gathered_.size() + piece.size() > 65536)
                give_part_room(gathered_);
            gathered_.append(piece);
            if (gathered_.size() >= part_size) {
                hand_over(whole_characters(gathered_));
                start_workers();
            }
        } catch (const std::exception &) {
            failed_ = true;
        }
    }

    // Once the conversion has ended, with the interpreter's lock.
    py::str finish()
    {
        {
            const py::gil_scoped_release unlocked;
            if (!failed_ && !gathered_.empty()) {
                try {
                    hand_over(gathered_.size());
                } catch (const std::exception &) {
                    failed_ = true;
                }
            }
            stop();
        }
        if (failed_)
            throw std::bad_alloc();
        size_t count = 0;
        Py_UCS4 widest = 0x7F;
        bool in_place = true;
        for (const auto &p : parts_) {
            if (!p->in_place)
                decode_by_python(*p);
            count += p->count;
            widest = std::max(widest, p->widest);
            in_place = in_place && p->in_place;
        }
        if (in_place && widest >= 0x100) {
            PyObject *text = text_.release().ptr();
            if (PyUnicode_Resize(&text, static_cast<Py_ssize_t>(count)) != 0)
                throw py::error_already_set();
            return py::reinterpret_steal<py::str>(text);
        }
        return gathered_str(count, widest);
    }

private:
    static constexpr size_t part_size = size_t{1} << 20;
    static constexpr size_t part_room = 2 * part_size + 65536; // a part and the largest piece
    struct part {
        std::string bytes;
        size_t count = 0;     // its characters
        size_t first = 0;     // the str's position of its first character
        Py_UCS4 widest = 0;   // the maxchar of its characters (widest_of)
        bool in_place = false; // decoded into the str at first
        py::object decoded;    // when not: by Python's decoder, at the end
        size_t index = 0;     // in parts_
        bool counted = false;
    };

    // The first cut bytes gathered as a part for the workers; the rest
    // stays gathered.
    void hand_over(size_t cut)
    {
        auto made = std::make_unique<part>();
        made->bytes = std::move(gathered_);
        const std::lock_guard<std::mutex> held(mutex_);
        gathered_.clear();
        if (!spare_.empty()) {
            gathered_.swap(spare_.back());
            spare_.pop_back();
        }
        give_part_room(gathered_);
        gathered_.assign(made->bytes, cut);
        made->bytes.resize(cut);
        made->index = parts_.size();
        parts_.push_back(std::move(made));
        waiting_.push_back(parts_.back().get());
        ready_.notify_one();
    }

    // Gives text the room of a part, kept from an earlier conversion
    // where there is such room.
    static void give_part_room(std::string &text)
    {
        if (text.capacity() >= part_room)
            return;
        std::string room = rooms_between_conversions().take();
        room.reserve(part_room);
        room.assign(text);
        text.swap(room);
    }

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
            bool in_order = false;
            {
                std::unique_lock<std::mutex> held(mutex_);
                ready_.wait(held, [this] { return !waiting_.empty() || stopping_; });
                if (waiting_.empty())
                    return;
                next = waiting_.front();
                waiting_.pop_front();
                // The parts before it are placed, so is it; and no part
                // waits after it, for which another thread would wait to
                // learn its count (the parts are counted first then, as
                // their places are soon known).
                in_order = placed_ == next->index && waiting_.empty();
                if (in_order)
                    next->first = placed_characters_;
            }
            if (in_order) {
                decode_in_order(*next);
                continue;
            }
            const ucs2_decoder::text_facts facts = ucs2_decoder::facts_of(next->bytes);
            next->count = facts.characters;
            next->widest = widest_of(facts.highest);
            decode(*next, place_of(*next));
        }
    }

    // A part whose place is known: decoded into the str there as it is
    // counted (one pass over its bytes rather than two), then the parts
    // after it placed. Bytes that do not go into the str are counted alone.
    void decode_in_order(part &p)
    {
        const std::optional<ucs2_decoder::text_facts> decoded =
            p.first <= room_ ? ucs2_decoder::decode_into(p.bytes, units_ + p.first, room_ - p.first) : std::nullopt;
        const ucs2_decoder::text_facts facts = decoded ? *decoded : ucs2_decoder::facts_of(p.bytes);
        p.count = facts.characters;
        p.widest = widest_of(facts.highest);
        p.in_place = decoded.has_value();
        place_of(p);
        if (p.in_place)
            keep_bytes_room(p);
    }

    // Records the part's count and waits until the parts before it are
    // counted: its first character's position in the str.
    size_t place_of(part &p)
    {
        std::unique_lock<std::mutex> held(mutex_);
        p.counted = true;
        while (placed_ < parts_.size() && parts_[placed_]->counted) {
            parts_[placed_]->first = placed_characters_;
            placed_characters_ += parts_[placed_]->count;
            placed_++;
        }
        placed_up_to_.notify_all();
        placed_up_to_.wait(held, [this, &p] { return placed_ > p.index; });
        return p.first;
    }

    // Into the str at first if it fits there; else the bytes are kept for
    // Python's decoder.
    void decode(part &p, size_t first)
    {
        p.in_place = first + p.count <= room_ && p.widest <= 0xFFFF &&
                     ucs2_decoder::decode(p.bytes, units_ + first, p.count);
        if (p.in_place)
            keep_bytes_room(p);
    }

    // The room of a decoded part's bytes serves a later part (its pages
    // are in place).
    void keep_bytes_room(part &p)
    {
        p.bytes.clear();
        const std::lock_guard<std::mutex> held(mutex_);
        spare_.push_back(std::move(p.bytes));
    }

    // A part that did not go into the str, with the interpreter's lock:
    // its UnicodeDecodeError, for bytes that are no UTF-8, as Python's
    // decoder raises it.
    static void decode_by_python(part &p)
    {
        PyObject *made = PyUnicode_DecodeUTF8(p.bytes.data(), static_cast<Py_ssize_t>(p.bytes.size()), "strict");
        if (made == nullptr)
            throw py::error_already_set();
        p.decoded = py::reinterpret_steal<py::object>(made);
        p.count = static_cast<size_t>(PyUnicode_GET_LENGTH(made));
        p.widest = PyUnicode_MAX_CHAR_VALUE(made);
    }

    // A str of count characters, the narrowest kind that holds widest,
    // made of the parts: those decoded in place read from the first str.
    // A few threads at once, each a run of parts.
    py::str gathered_str(size_t count, Py_UCS4 widest)
    {
        PyObject *made = PyUnicode_New(static_cast<Py_ssize_t>(count), widest);
        if (made == nullptr)
            throw py::error_already_set();
        py::str text = py::reinterpret_steal<py::str>(made);
        for (const auto &p : parts_)
            if (!p->in_place && PyUnicode_CopyCharacters(made, static_cast<Py_ssize_t>(p->first), p->decoded.ptr(), 0,
                                                         static_cast<Py_ssize_t>(p->count)) < 0)
                throw py::error_already_set();
        const auto write_run = [this, made](size_t first, size_t last) {
            for (size_t i = first; i < last; i++)
                if (parts_[i]->in_place)
                    write_part(*parts_[i], made);
        };
        const py::gil_scoped_release unlocked;
        const size_t writers = std::clamp<size_t>(usable_cores(), 1, 8);
        const size_t per_thread = std::max<size_t>(1, (parts_.size() + writers - 1) / writers);
        std::vector<std::thread> threads;
        for (size_t first = per_thread; first < parts_.size(); first += per_thread) {
            const size_t last = std::min(first + per_thread, parts_.size());
            try {
                threads.emplace_back(write_run, first, last);
            } catch (const std::system_error &) {
                write_run(first, last);
            }
        }
        write_run(0, std::min(per_thread, parts_.size()));
        for (std::thread &t : threads)
            t.join();
        return text;
    }

    // An in-place part from the first str into text.
    void write_part(const part &p, PyObject *text) const
    {
        const int kind = PyUnicode_KIND(text);
        void *data = PyUnicode_DATA(text);
        if (kind == PyUnicode_2BYTE_KIND) {
            std::memcpy(static_cast<uint16_t *>(data) + p.first, units_ + p.first, p.count * sizeof(uint16_t));
            return;
        }
        for (size_t i = p.first; i < p.first + p.count; i++)
            PyUnicode_WRITE(kind, data, static_cast<Py_ssize_t>(i), units_[i]);
    }

    // Once the first part is handed over: a text shorter than a part is
    // decoded by the calling thread (stop) and starts none. Without
    // threads to be had, the parts wait for stop too.
    void start_workers()
    {
        if (!threads_.empty())
            return;
        try {
            // Decoding, with the first touch of the str's pages, takes
            // about twice the converter's time: up to six workers keep up
            // with it, each on a core the converter does not need (on
            // fewer cores they share them).
            const size_t workers = std::clamp<size_t>(usable_cores(), 2, 7) - 1;
            while (threads_.size() < workers)
                threads_.emplace_back([this] { work(); });
        } catch (const std::system_error &) {
        }
    }

    // Lets the workers finish what is waiting, this thread taking parts
    // beside them (all of them where no worker could be started), and
    // waits for them.
    void stop()
    {
        {
            const std::lock_guard<std::mutex> held(mutex_);
            stopping_ = true;
            ready_.notify_all();
        }
        work();
        for (std::thread &t : threads_)
            if (t.joinable())
                t.join();
    }

    py::object text_; // the str decoded into, units of two bytes
    size_t room_ = 0;
    uint16_t *units_ = nullptr;
    std::string gathered_; // the converting thread's alone
    std::vector<std::string> spare_; // the room of decoded parts' bytes
    bool failed_ = false;
    std::mutex mutex_;
    std::condition_variable ready_, placed_up_to_;
    std::vector<std::unique_ptr<part>> parts_; // in order
    std::deque<part *> waiting_;
    size_t placed_ = 0, placed_characters_ = 0; // the parts whose place is known, and their characters
    bool stopping_ = false;
    std::vector<std::thread> threads_; // last: they start once the rest is made
};

// The characters that the str of a conversion is first made with room
// for, from the size of its Beta Code: Greek text has some 0.8 characters
// a byte, Latin text fewer than one; the pages of what is not used are
// never touched.
size_t room_for(size_t beta_code_size) { return beta_code_size + beta_code_size / 4 + 4096; }

// (status, text, messages): the text a str, the messages bytes, which the
// package decodes.
template <typename Convert> py::tuple decoded_conversion(Convert convert, size_t room)
{
    parallel_decoder decoder(room);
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
    return decoded_conversion([&](const libmorva::text_sink &take) { return libmorva::convert(input, options, take); },
                              room_for(input.size()));
}

py::tuple convert_file_to_text(const std::string &path, const std::vector<std::string> &options)
{
    struct stat facts {};
    const size_t size = stat(path.c_str(), &facts) == 0 ? static_cast<size_t>(facts.st_size) : 0;
    return decoded_conversion(
        [&](const libmorva::text_sink &take) { return libmorva::convert_file(path, options, take); }, room_for(size));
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
