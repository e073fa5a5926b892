/*
 * Formats the run's figures as one terminal line. The text after the bar is made first, since its
 * length decides the room left for the bar. The line is then cut to the terminal's width.
 */
#include "progress_line.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

std::string format_bytes(double bytes)
{
    char text[32];
    if (bytes >= 1e9)
        std::snprintf(text, sizeof text, "%.2f GB", bytes / 1e9);
    else if (bytes >= 1e6)
        std::snprintf(text, sizeof text, "%.1f MB", bytes / 1e6);
    else
        std::snprintf(text, sizeof text, "%.1f kB", bytes / 1e3);
    return text;
}

std::string format_duration(double seconds)
{
    char text[32];
    // Rounds before splitting into units, so 59.6 seconds become 60 and print as 1:00.
    long s = static_cast<long>(seconds + 0.5);
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

} // namespace

std::string progress_line(const progress_figures &figures, int columns)
{
    const double done = figures.bytes_done, total = figures.bytes_total;
    const double rate = figures.seconds > 0 ? done / figures.seconds : 0;
    char tail[160];
    std::snprintf(tail, sizeof tail, " %zu/%zu files  %s/%s  %s/s  %s left", figures.files_done, figures.files,
                  format_bytes(done).c_str(), format_bytes(total).c_str(), format_bytes(rate).c_str(),
                  rate > 0 ? format_duration(std::max(total - done, 0.0) / rate).c_str() : "?");
    // The 3 stands for the carriage return and the two brackets: 80 columns and a tail of 45 leave
    // a bar of 32.
    const int width = std::clamp(columns - static_cast<int>(std::strlen(tail)) - 3, 0, 50);
    const double files_fraction =
        static_cast<double>(figures.files_done) / static_cast<double>(std::max<size_t>(figures.files, 1));
    // With no bytes listed, the share of files finished stands in, which also avoids dividing by
    // zero.
    const double fraction = std::clamp(total > 0 ? done / total : files_fraction, 0.0, 1.0);
    const size_t filled = std::min(static_cast<size_t>(fraction * width), static_cast<size_t>(width));
    std::string line = "\r[";
    line.append(filled, '#');
    line.append(static_cast<size_t>(width) - filled, '-');
    line += ']';
    line += tail;
    line.resize(std::min(line.size(), static_cast<size_t>(std::max(columns, 1))));   // "\r" and columns - 1
    // Added after the cut, so that a narrow terminal cannot lose part of the code.
    line += "\033[K";
    return line;
}
