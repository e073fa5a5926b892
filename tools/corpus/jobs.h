// The conversion of the listed files: worker threads that take the next
// file, run morva for it (with --nfc or --nfd if asked) and publish it.
#pragma once

// Converts files until none is left; run by every worker thread.
void worker();

// Waits for the workers, drawing the progress bar, and stops the running
// conversions when a signal came.
void watch_workers();
