// Unicode normalisation of the outputs (--nfc, --nfd) with ICU, in pieces
// of bounded size.
#pragma once

#include <atomic>
#include <string>

#include "corpus.h"

// Normalises one output file in place, through the temporary path given.
// Stops between two pieces once stop is set, with the temporary removed
// and the file as it was. Returns the complaint, or an empty text.
std::string normalise_in_place(const fs::path &file, const fs::path &temporary, NormalForm form,
                               const std::atomic<int> &stop);
