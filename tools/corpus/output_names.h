// The names that the inputs publish to in DEST_DIR, checked before any
// conversion: no two inputs may publish to one name, no input to a name
// that the run keeps for itself (the catalogue's), and no publish may
// replace SOURCE_DIR or a directory that holds it.
//
// Every name comes from published_name (disc_catalogue.h), the one function
// that names a job's output, so a new naming scheme is checked as well.
#pragma once

#include "corpus.h"

// Refuses (status 2) two inputs whose outputs share a name, naming both,
// and an input whose output would take a reserved name. Needs the disc's
// tables (load_disc_tables), which --titles names by. Returns go_on, or
// the exit status.
int check_output_names();

// Whether the entry of DEST_DIR at path is a directory that is SOURCE_DIR
// or lies above it: one that nothing may replace or remove.
bool is_or_holds_source_dir(const fs::path &entry);

// Refuses (status 2) a run in which publishing an output would replace
// SOURCE_DIR or a directory that lies above it. Returns go_on, or the exit
// status.
int check_source_outside_outputs();
