// The state that the parts of morva-corpus share (see corpus.h).
#include "corpus.h"

Settings settings;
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
