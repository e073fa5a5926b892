// The extension module under the Python package morva: the C++ interface
// of libmorva with the interpreter's lock released while the converter runs.
#include <cstring>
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
    module.attr("version") = libmorva::version();
}
