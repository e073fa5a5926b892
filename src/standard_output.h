// The buffered standard output stream of the program (the usage text, the
// traces, the final line feed), with the reason of its first failed write.
//
// The C library's own stdout keeps only an error flag when a write fails
// inside one of its flushes: with line buffering (a terminal, stdbuf -oL)
// or none, every line is flushed where it is printed, the failed write's
// errno is overwritten long before the run ends, and the report at exit
// could not say why. The stream made here writes to descriptor 1 itself
// and keeps that errno.
#pragma once

// Makes stdout the checked stream, buffered as stdout was (line by line on
// a terminal or when asked so, unbuffered when asked so, else in blocks).
// Called once by main before anything is printed; the library and the
// tests, which never replace stdout, leave it alone.
void check_standard_output_writes();

// The errno of the first failed write (or close) of the checked stream;
// 0 when none failed or the stream is not in use.
int standard_output_error();
