// The state that the parts of morva-corpus share (see corpus.h).
#include "corpus.h"

Settings settings;

bool per_work_outputs()
{
    return settings.per_work || settings.format == Format::tei;
}

const char *output_extension()
{
    switch (settings.format) {
    case Format::jsonl: return ".jsonl";
    case Format::tsv: return ".tsv";
    case Format::tei: return ".xml";
    case Format::text: break;
    }
    return ".txt";
}

std::deque<Job> jobs;

std::atomic<size_t> next_job{0};
std::atomic<size_t> files_done{0};
std::atomic<uintmax_t> bytes_done{0};
uintmax_t bytes_total = 0;

std::atomic<int> interrupted{0};

std::mutex state_mutex;
std::condition_variable all_done;
std::vector<pid_t> running_children;

Clock::time_point start_time;

double seconds_since_start()
{
    return std::chrono::duration<double>(Clock::now() - start_time).count();
}
