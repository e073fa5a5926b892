// A file of the run's own in DEST_DIR (the catalogue's), written as the
// outputs are: into the scratch directory, then written out, checked and
// closed, and renamed to its name only when it is whole. A full disk or a
// failed write leaves the file that was there before as it was, and the
// rename replaces a link of that name instead of writing where it points.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "corpus.h"

class StagedFile {
public:
    // Creates the temporary of DEST_DIR/name in the scratch directory.
    explicit StagedFile(std::string name);
    ~StagedFile();
    StagedFile(const StagedFile &) = delete;
    StagedFile &operator=(const StagedFile &) = delete;

    // Appends bytes; a failure is kept and told by finish.
    void write(std::string_view bytes);

    // Writes out what is buffered and closes the file, checking each step.
    // Returns the complaint, or an empty text.
    std::string finish();

    // Renames the finished file to its name in DEST_DIR. Returns the
    // complaint, or an empty text.
    std::string put_in_place();

private:
    void write_out();

    std::string name;           // in DEST_DIR
    fs::path temporary;         // in the scratch directory
    int fd = -1;
    std::string buffered;
    std::string failure;        // the first thing that went wrong
};

// Finishes every file, and only when all of them are whole renames them
// into place, so that none is put in place beside a broken one. Reports
// each complaint on standard error. Returns whether all are in place.
bool put_in_place_together(std::initializer_list<StagedFile *> files);
