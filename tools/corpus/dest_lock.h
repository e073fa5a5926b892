// One run at a time in a DEST_DIR: the run holds an exclusive flock(2) on
// the directory itself from before it makes its scratch directory until it
// ends (the lock goes with the process, however it ends), so that the
// outputs and the catalogue files of two runs never mix. A second run does
// not wait: it refuses, naming the first's process. Locking the directory
// leaves no lock file behind in DEST_DIR.
#pragma once

// Takes the lock on DEST_DIR (which exists by now). Returns go_on, or
// exit_usage after saying which process holds it. A file system that
// cannot lock at all is said once, and the run goes on without the lock.
int lock_dest_dir();
