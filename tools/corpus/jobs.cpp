#include "jobs.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "corpus.h"
#include "normalise.h"
#include "progress.h"
#include "spawn.h"

namespace {

// Puts the converted output in place of what DEST_DIR holds under that name.
// A per-work directory that exists is exchanged with the new one, and the old
// one, now under the temporary name, is removed.
std::string publish(const fs::path &temporary, const fs::path &final_path)
{
    if (!settings.per_work) {
        if (rename(temporary.c_str(), final_path.c_str()) != 0)
            return "cannot rename the output to " + final_path.string() + ": " + std::strerror(errno);
        return "";
    }
    if (renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, final_path.c_str(), RENAME_NOREPLACE) == 0)
        return "";
    if (errno != EEXIST ||
        renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, final_path.c_str(), RENAME_EXCHANGE) != 0)
        return "cannot rename the output to " + final_path.string() + ": " + std::strerror(errno);
    std::error_code error;
    fs::remove_all(temporary, error);
    return "";
}

// Converts one file of SOURCE_DIR; the result goes into jobs[index].
void convert_job(size_t index)
{
    Job &job = jobs[index];
    const std::string temporary_name = "." + job.stem + ".morva-corpus-" + std::to_string(getpid()) + ".tmp";
    const fs::path temporary = settings.dest / temporary_name;
    const fs::path final_path = settings.dest / (settings.per_work ? job.stem : job.stem + ".txt");
    std::error_code error;
    fs::remove_all(temporary, error);   // left by an earlier run with the same process id

    std::vector<std::string> words{settings.morva_path};
    words.insert(words.end(), settings.morva_options.begin(), settings.morva_options.end());
    words.push_back((settings.source / job.name).string());
    std::string work_dir = settings.dest.string();
    if (settings.per_work) {
        // morva names the per-work files "<output>-<work>.txt" after its output name.
        if (mkdir(temporary.c_str(), 0777) != 0) {
            job.failed = true;
            job.failure = "cannot create " + temporary.string() + ": " + std::strerror(errno);
            return;
        }
        work_dir = temporary.string();
        words.push_back(job.stem);
    } else {
        words.push_back(temporary_name);
    }

    std::string failure;
    int status = run_morva(words, work_dir, job.message, failure);
    if (failure.empty())
        failure = morva_failure(status, job.message);
    if (failure.empty() && settings.form != NormalForm::none) {
        std::vector<fs::path> outputs;
        if (settings.per_work) {
            for (const fs::directory_entry &entry : fs::directory_iterator(temporary, error))
                if (entry.is_regular_file())
                    outputs.push_back(entry.path());
        } else {
            outputs.push_back(temporary);
        }
        for (const fs::path &output : outputs)
            if (failure.empty())
                failure = normalise_in_place(output, settings.form);
    }
    if (failure.empty()) {
        if (settings.per_work) {
            for (const fs::directory_entry &entry : fs::directory_iterator(temporary, error))
                if (entry.is_regular_file())
                    job.bytes_out += entry.file_size();
        } else {
            job.bytes_out = fs::file_size(temporary, error);
        }
        failure = publish(temporary, final_path);
    }
    if (!failure.empty()) {
        job.failed = true;
        job.bytes_out = 0;
        job.failure = failure;
        fs::remove_all(temporary, error);
    }
}

} // namespace

void worker()
{
    for (;;) {
        size_t index = next_job++;
        if (index >= jobs.size())
            return;
        bool ran = !interrupted;
        if (ran)
            convert_job(index);
        if (interrupted && (!ran || jobs[index].failed)) {
            jobs[index].failed = true;
            jobs[index].skipped = true;
        }
        finish_job(index);
    }
}

void watch_workers()
{
    std::unique_lock<std::mutex> lock(state_mutex);
    bool children_stopped = false;
    while (files_done < jobs.size()) {
        if (interrupted && !children_stopped) {
            for (pid_t pid : running_children)
                kill(pid, SIGTERM);
            children_stopped = true;
        }
        if (progress_bar)
            draw_progress_bar();
        all_done.wait_for(lock, std::chrono::milliseconds(200));
    }
    clear_progress_bar();
}
