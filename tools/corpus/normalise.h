// Unicode normalisation of the outputs (--nfc, --nfd) with ICU, in pieces
// of bounded size.
#pragma once

#include <string>

#include "corpus.h"

// Normalises one output file in place, through a temporary name beside it.
// Returns the complaint, or an empty text.
std::string normalise_in_place(const fs::path &file, NormalForm form);
