#include "normalise.h"

#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>
#include <unicode/utf8.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Normalisation reads and normalises the outputs in pieces of this size.
constexpr size_t normal_piece = 1 << 20;

bool write_all(int fd, const char *data, size_t size)
{
    while (size > 0) {
        ssize_t put = write(fd, data, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        data += put;
        size -= static_cast<size_t>(put);
    }
    return true;
}

// Where a piece of UTF-8 text can be cut so that both parts normalise on
// their own: at the last character, not the first, that has a normalisation
// boundary before it. Returns 0 when there is none.
size_t last_normal_boundary(const std::string &text, const icu::Normalizer2 &normalizer)
{
    for (size_t p = text.size(); p-- > 1;) {
        unsigned char byte = static_cast<unsigned char>(text[p]);
        if ((byte & 0xC0) == 0x80)
            continue;
        int32_t i = static_cast<int32_t>(p);
        UChar32 ch;
        U8_NEXT(reinterpret_cast<const uint8_t *>(text.data()), i, static_cast<int32_t>(text.size()), ch);
        if (ch >= 0 && normalizer.hasBoundaryBefore(ch))
            return p;
    }
    return 0;
}

// Normalises the file from into the new file to, in pieces; the carried
// rest of each piece starts at a normalisation boundary, so the result is
// that of normalising the whole text at once. Returns the complaint, or an
// empty text.
std::string normalise_file(const fs::path &from, const fs::path &to, NormalForm form, const std::atomic<int> &stop)
{
    UErrorCode code = U_ZERO_ERROR;
    const icu::Normalizer2 *normalizer = form == NormalForm::nfc ? icu::Normalizer2::getNFCInstance(code)
                                                                         : icu::Normalizer2::getNFDInstance(code);
    if (U_FAILURE(code))
        return std::string("normalisation unavailable: ") + u_errorName(code);
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return "normalisation: " + from.filename().string() + ": " + std::strerror(errno);
    int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) {
        std::string complaint = "normalisation: " + to.filename().string() + ": " + std::strerror(errno);
        close(in);
        return complaint;
    }
    std::string complaint;
    std::string pending, normalised;
    std::vector<char> buffer(normal_piece);
    bool at_end = false;
    while (!at_end && complaint.empty()) {
        if (stop) {
            complaint = "interrupted";
            break;
        }
        ssize_t got = read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            complaint = std::string("normalisation: read: ") + std::strerror(errno);
            break;
        }
        at_end = got == 0;
        pending.append(buffer.data(), static_cast<size_t>(got));
        size_t cut = at_end ? pending.size() : last_normal_boundary(pending, *normalizer);
        if (cut == 0 && pending.size() < 16 * normal_piece)
            continue;                   // no boundary yet: read on
        if (cut == 0)
            cut = pending.size();       // a pathological run: normalise what there is
        normalised.clear();
        icu::StringByteSink<std::string> sink(&normalised);
        normalizer->normalizeUTF8(0, icu::StringPiece(pending.data(), static_cast<int32_t>(cut)), sink, nullptr, code);
        if (U_FAILURE(code))
            complaint = std::string("normalisation: ") + u_errorName(code);
        else if (!write_all(out, normalised.data(), normalised.size()))
            complaint = std::string("normalisation: write: ") + std::strerror(errno);
        pending.erase(0, cut);
    }
    close(in);
    if (fchmod(out, 0644) != 0 && complaint.empty())
        complaint = std::string("normalisation: chmod: ") + std::strerror(errno);
    if (close(out) != 0 && complaint.empty())
        complaint = std::string("normalisation: close: ") + std::strerror(errno);
    return complaint;
}

} // namespace

std::string normalise_in_place(const fs::path &file, const fs::path &normal, NormalForm form,
                               const std::atomic<int> &stop)
{
    std::string complaint = normalise_file(file, normal, form, stop);
    std::error_code error;
    if (complaint.empty())
        fs::rename(normal, file, error);
    if (error)
        complaint = "normalisation: " + error.message();
    if (!complaint.empty())
        fs::remove(normal, error);
    return complaint;
}
