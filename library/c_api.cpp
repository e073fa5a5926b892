// The C interface (morva/morva_c.h) over the C++ one: every exception
// becomes an error code and the thread's last error message.
#include "morva/morva_c.h"

#include <exception>
#include <new>
#include <string>
#include <vector>

#include "c_api_errors.h"
#include "morva/morva.h"

// Wraps the C++ conversions for C callers: a handle owns one finished libmorva::conversion, and
// the accessors return pointers into its strings, which last until morva_free. The two convert
// functions check their input pointers first, then run the C++ call through guarded, which stores
// the handle and maps the outcome to a code. The reason for a failure goes into a per-thread
// string, which the line-record functions share through c_api_errors.h.
struct morva_conversion {
    libmorva::conversion conversion;
};

namespace c_interface {

std::string &last_error()
{
    // One string per thread, so a failure in one thread cannot overwrite the message another is
    // about to read.
    thread_local std::string message;
    return message;
}

int code_of_caught_exception()
{
    try {
        // Rethrows the exception being handled so that the clauses below can sort it by type. With
        // no exception in flight this would terminate the process, hence the call only from a
        // catch block. The specific types must come before std::exception, which would otherwise
        // take them.
        throw;
    } catch (const libmorva::option_error &e) {
        last_error() = e.what();
        return MORVA_ERROR_OPTIONS;
    } catch (const libmorva::file_error &e) {
        last_error() = e.what();
        return MORVA_ERROR_FILE;
    } catch (const std::bad_alloc &) {
        last_error() = "out of memory";
        return MORVA_ERROR_MEMORY;
    } catch (const std::exception &e) {
        last_error() = e.what();
        return MORVA_ERROR_MEMORY;
    } catch (...) {
        last_error() = "an unknown failure";
        return MORVA_ERROR_MEMORY;
    }
}

std::vector<std::string> option_words(const char *const *options, size_t count)
{
    std::vector<std::string> words;
    // Building a std::string from a null pointer is undefined, so callers run null_options over
    // the same array first.
    for (size_t i = 0; i < count; i++)
        words.emplace_back(options[i]);
    return words;
}

bool null_options(const char *const *options, size_t count)
{
    if (count == 0)
        return false;
    if (options == nullptr)
        return true;
    for (size_t i = 0; i < count; i++)
        if (options[i] == nullptr)
            return true;
    return false;
}

} // namespace c_interface

namespace {

using c_interface::last_error;
using c_interface::null_options;
using c_interface::option_words;

// Runs convert, which gives the conversion, and turns what it throws into
// the error code.
template <typename Convert> int guarded(morva_conversion **result, Convert convert)
{
    last_error().clear();
    if (result == nullptr) {
        last_error() = "result is a null pointer";
        return MORVA_ERROR_ARGUMENT;
    }
    *result = nullptr;
    try {
        // The conversion runs inside the try, so when it throws, *result keeps the null set above.
        // The handle is stored before the status is looked at: a failed conversion still reaches
        // the caller, who can read its messages and must free it.
        auto *made = new morva_conversion{convert()};
        *result = made;
        if (made->conversion.status != 0) {
            last_error() = made->conversion.messages;
            return MORVA_ERROR_FAILED;
        }
        return MORVA_OK;
    } catch (...) {
        return c_interface::code_of_caught_exception();
    }
}

} // namespace

extern "C" {

int morva_convert(const char *data, size_t size, const char *const *options, size_t option_count,
                  morva_conversion **result)
{
    if ((data == nullptr && size != 0) || null_options(options, option_count)) {
        // guarded is not reached on this path, so *result is nulled here to keep the header's
        // promise.
        if (result != nullptr)
            *result = nullptr;
        last_error() = "data or an option is a null pointer";
        return MORVA_ERROR_ARGUMENT;
    }
    return guarded(result, [&] {
        // A null data with size 0 is accepted as empty input and becomes a view of "". The option
        // words are copied inside the lambda, so running out of memory there also ends as an error
        // code.
        return libmorva::convert(std::string_view(data == nullptr ? "" : data, size),
                              option_words(options, option_count));
    });
}

int morva_convert_file(const char *path, const char *const *options, size_t option_count,
                       morva_conversion **result)
{
    if (path == nullptr || null_options(options, option_count)) {
        if (result != nullptr)
            *result = nullptr;
        last_error() = "path or an option is a null pointer";
        return MORVA_ERROR_ARGUMENT;
    }
    return guarded(result, [&] { return libmorva::convert_file(path, option_words(options, option_count)); });
}

const char *morva_text(const morva_conversion *conversion, size_t *size)
{
    if (size != nullptr)
        *size = conversion->conversion.text.size();
    return conversion->conversion.text.c_str();
}

const char *morva_messages(const morva_conversion *conversion) { return conversion->conversion.messages.c_str(); }

int morva_status(const morva_conversion *conversion) { return conversion->conversion.status; }

void morva_free(morva_conversion *conversion) { delete conversion; }

const char *morva_error_message(void) { return last_error().c_str(); }

const char *morva_version(void) { return libmorva::version(); }
}
