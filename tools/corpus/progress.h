// What the user sees while the files are converted: the progress bar on a
// terminal, and each file's messages in the order of the file names.
#pragma once

#include <cstddef>

// Whether the progress bar is drawn (standard error is a terminal, no -q).
extern bool progress_bar;

// Reads the terminal's width again after every SIGWINCH, so that the bar
// follows a resized terminal.
void follow_terminal_width();

// Draws the progress bar on the terminal line, cut to the terminal's
// width; state_mutex is held.
void draw_progress_bar();

// Clears the progress bar before a message; state_mutex is held.
void clear_progress_bar();

// Records a finished file and reports, in the order of the file names, every
// file whose predecessors have all been reported.
void finish_job(size_t index);
