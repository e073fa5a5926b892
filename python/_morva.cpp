// The extension module under the Python package morva: the C++ interface
// of libmorva with the interpreter's lock released while the converter runs.
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "morva/morva.h"

namespace py = pybind11;

namespace {

// (status, text, messages): the text and the messages as bytes, which the
// package decodes.
py::tuple convert_bytes(const py::bytes &data, const std::vector<std::string> &options)
{
    const std::string input = data;
    libmorva::conversion result;
    {
        const py::gil_scoped_release unlocked;
        result = libmorva::convert(input, options);
    }
    return py::make_tuple(result.status, py::bytes(result.text), py::bytes(result.messages));
}

py::tuple convert_file(const std::string &path, const std::vector<std::string> &options)
{
    libmorva::conversion result;
    {
        const py::gil_scoped_release unlocked;
        result = libmorva::convert_file(path, options);
    }
    return py::make_tuple(result.status, py::bytes(result.text), py::bytes(result.messages));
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
                                        const std::vector<std::string> &options, const std::string &tables)
{
    libmorva::line_options how;
    how.latin = latin;
    how.form = form_named(form);
    how.options = options;
    how.tables = tables;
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
    module.def("convert", &convert_bytes, py::arg("data"), py::arg("options"),
               "Converts Beta Code bytes with the program's option words: (status, text, messages).");
    module.def("convert_file", &convert_file, py::arg("path"), py::arg("options"),
               "Converts the file at path with the program's option words: (status, text, messages).");
    py::class_<line_reader>(module, "LineReader",
                            "The lines of a file as dicts of the JSON Lines export, converted in a thread ahead "
                            "of the iteration; result() is (status, messages) at the end.")
        .def("__iter__", [](py::object self) { return self; })
        .def("__next__", &line_reader::next)
        .def("result", &line_reader::result);
    module.def("read_lines", &open_lines, py::arg("path"), py::arg("latin"), py::arg("form"), py::arg("options"),
               py::arg("tables"), "A LineReader of the file at path.");
    module.def("disc_tables_json", &libmorva::disc_tables_json, py::arg("directory"),
               py::call_guard<py::gil_scoped_release>(), "The tables of a disc directory as JSON text.");
    module.def("disc_text_files", &libmorva::disc_text_files, py::arg("directory"),
               py::call_guard<py::gil_scoped_release>(), "The names of a disc directory's text files.");
    module.def("disc_catalogue_json", &libmorva::disc_catalogue_json, py::arg("directory"),
               py::call_guard<py::gil_scoped_release>(), "The catalogue of a disc directory as JSON text.");
    module.attr("version") = libmorva::version();
}
