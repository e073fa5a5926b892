// The batch in which the jsonl and TEI writers gather what they write:
// the records are short, and one write per record costs more than making
// it. A writer asks for room, writes straight into the batch and says
// where it stopped; the batch goes out when the next piece does not fit.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

namespace exporter {

class output_batch {
public:
    // Bytes of room beyond what room_for is asked for: the escapes and
    // the copies of a record's fixed parts store whole vectors of 16
    // bytes, of which those past the end are written over by what follows.
    static constexpr size_t slack = 64;

    explicit output_batch(std::FILE *out) : out_(out) {}

    // Where the next bytes go, with room for bytes of them (and slack):
    // what is gathered so far is written out first when the batch is
    // full. A write that fails is remembered (failed()), and the batch
    // goes on empty.
    char *room_for(size_t bytes)
    {
        if (used_ + bytes + slack > size_) {
            flush();
            if (bytes + slack > size_) {
                size_ = bytes + slack;
                buffer_ = std::make_unique_for_overwrite<char[]>(size_);
            }
        }
        return buffer_.get() + used_;
    }

    // The end of what was written at room_for's place.
    void written_to(const char *end) { used_ = static_cast<size_t>(end - buffer_.get()); }

    void append(std::string_view s)
    {
        char *out = room_for(s.size());
        std::memcpy(out, s.data(), s.size());
        used_ += s.size();
    }

    // Writes out what is gathered; false when this or an earlier write
    // failed.
    bool flush()
    {
        if (std::fwrite(buffer_.get(), 1, used_, out_) != used_)
            failed_ = true;
        used_ = 0;
        return !failed_;
    }

    bool failed() const { return failed_; }

    // Drops what is gathered and forgets a failed write: a new start.
    void restart()
    {
        used_ = 0;
        failed_ = false;
    }

private:
    static constexpr size_t batch_bytes = 1 << 18;

    std::FILE *out_;
    // Left as it comes, not cleared: only what is written goes out, and a
    // TEI writer, made for every work, would clear it for every work.
    size_t size_ = batch_bytes;
    std::unique_ptr<char[]> buffer_ = std::make_unique_for_overwrite<char[]>(batch_bytes);
    size_t used_ = 0; // bytes of buffer_ that hold output
    bool failed_ = false;
};

} // namespace exporter
