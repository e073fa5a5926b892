// The command line of morva-corpus: its own options, the two directories,
// and the morva options after "--", checked the way morva reads them.
#pragma once

#include <cstdio>

void print_usage(FILE *to);

// Reads the command line into settings. Returns go_on, or the exit status
// to end with.
int read_command_line(int argc, char **argv);
