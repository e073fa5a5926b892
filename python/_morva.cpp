// The extension module under the Python package morva: the C++ interface
// of libmorva with the interpreter's lock released while the converter runs.
#include <cstring>
#include <optional>
#include <string>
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

py::object none_if_empty(const std::string &text)
{
    return text.empty() ? py::object(py::none()) : py::object(py::str(text));
}

// A line as the JSON Lines export's object.
py::dict line_dict(const libmorva::line &l)
{
    py::dict author, work, citation, line;
    author["id"] = l.author_id;
    author["name"] = none_if_empty(l.author_name);
    work["id"] = l.work_id;
    work["title"] = none_if_empty(l.title);
    for (const libmorva::citation_level &level : l.citation)
        citation[py::str(level.name)] = level.value;
    line["urn"] = l.urn;
    line["author"] = author;
    line["work"] = work;
    line["citation"] = citation;
    line["passage"] = l.passage;
    line["head"] = l.head;
    line["text"] = l.text;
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

// (status, lines as dicts, messages): the file's lines gathered while the
// interpreter's lock is released, then made dicts with it.
py::tuple read_lines(const std::string &path, std::optional<bool> latin, const std::string &form,
                     const std::vector<std::string> &options, const std::string &tables)
{
    libmorva::line_options how;
    how.latin = latin;
    how.form = form_named(form);
    how.options = options;
    how.tables = tables;
    std::vector<libmorva::line> lines;
    libmorva::lines_read result;
    {
        const py::gil_scoped_release unlocked;
        result = libmorva::read_lines(path, how, [&lines](const libmorva::line &l) { lines.push_back(l); });
    }
    py::list dicts;
    for (const libmorva::line &l : lines)
        dicts.append(line_dict(l));
    return py::make_tuple(result.status, dicts, py::bytes(result.messages));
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
    module.def("read_lines", &read_lines, py::arg("path"), py::arg("latin"), py::arg("form"), py::arg("options"),
               py::arg("tables"),
               "The line records of the file at path as dicts of the JSON Lines export: (status, lines, messages).");
    module.def("disc_tables_json", &libmorva::disc_tables_json, py::arg("directory"),
               py::call_guard<py::gil_scoped_release>(), "The tables of a disc directory as JSON text.");
    module.def("disc_text_files", &libmorva::disc_text_files, py::arg("directory"),
               py::call_guard<py::gil_scoped_release>(), "The names of a disc directory's text files.");
    module.def("disc_catalogue_json", &libmorva::disc_catalogue_json, py::arg("directory"),
               py::call_guard<py::gil_scoped_release>(), "The catalogue of a disc directory as JSON text.");
    module.attr("version") = libmorva::version();
}
