// The state that the parts of morva-corpus share (see corpus.h).
#include "corpus.h"

Settings settings;

// TEI output is per work whatever settings.per_work says.
bool per_work_outputs()
{
    return settings.per_work || settings.format == Format::tei;
}

namespace {

const char *extension_of(Format format)
{
    switch (format) {
    case Format::jsonl: return ".jsonl";
    case Format::tsv: return ".tsv";
    case Format::tei: return ".xml";
    case Format::text: break;
    }
    return ".txt";
}

} // namespace

const char *output_extension()
{
    return extension_of(settings.format);
}

bool has_an_output_extension(const std::string &name)
{
    for (Format format : {Format::text, Format::jsonl, Format::tsv, Format::tei}) {
        const std::string extension = extension_of(format);
        // The name must be longer than the extension: a.tsv matches, a bare .tsv does not.
        if (name.size() > extension.size() &&
            name.compare(name.size() - extension.size(), extension.size(), extension) == 0)
            return true;
    }
    return false;
}

std::deque<Job> jobs;

std::atomic<size_t> next_job{0};
std::atomic<size_t> files_done{0};
std::atomic<uintmax_t> bytes_done{0};
uintmax_t bytes_total = 0;

std::atomic<int> interrupted{0};
// poll() skips a negative descriptor, so -1 means that no pipe wakes a conversation.
int interruption_fd = -1;

// Guards running_children: start_child forks and records the process under one lock, so that an
// interruption cannot miss a child.
std::mutex state_mutex;
// Notified by finish_job when files_done reaches the number of jobs.
std::condition_variable all_done;
std::vector<pid_t> running_children;

Clock::time_point start_time;

double seconds_since_start()
{
    return std::chrono::duration<double>(Clock::now() - start_time).count();
}
