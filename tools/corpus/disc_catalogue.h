// The disc's tables in a run of morva-corpus: when SOURCE_DIR holds
// AUTHTAB.DIR or .IDT files, they give each file's language, the names of
// per-work files with --titles, and the catalogue of the works written
// beside the outputs; --list prints them alone.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "corpus.h"

namespace disc {
struct disc_tables;
}

// Reads the tables of SOURCE_DIR, if any, before the conversions (their
// problems are reported, and the run goes on without those names).
// Returns go_on.
int load_disc_tables();

// The tables that load_disc_tables read (empty when SOURCE_DIR has none).
const disc::disc_tables &disc_tables_of_run();

// The catalogue's files in DEST_DIR: no output may take these names.
inline constexpr std::array<const char *, 2> catalogue_file_names{"catalogue.tsv", "catalogue.json"};

// The name of the job's output in DEST_DIR: the file, or with -W its
// directory (with --titles, "<file> <author>", or the file's own name when
// that leaves nothing). Every name a job publishes to comes from here.
std::string published_name(size_t index);

// With -W: notes which per-work file holds which work, and with --titles
// renames them "<work> <title>.txt" in the temporary directory (outputs
// follow). Returns the complaint, or an empty text.
std::string name_work_outputs(size_t index, std::vector<fs::path> &outputs);

// After the conversions: catalogue.tsv and catalogue.json in DEST_DIR, from
// the tables and a scan of every file, each written in the scratch
// directory and put in place only when both are whole. Returns false after
// reporting a failure to write them or to put them in place.
bool write_catalogue();

// --list SOURCE_DIR: the tables alone, as a table or (--json) as JSON.
// Returns the exit status.
int list_catalogue();
