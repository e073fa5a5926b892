// morva: TLG/PHI Beta Code to UTF-8 converter.
//
// The whole converter in one header, for the programs, the tools and the
// tests: every module's header. The modules themselves include only the
// headers of what they use, and none of them this one or the driver's
// (scripts/include-graph.py checks that, and that no two of them include
// each other in a circle).
#pragma once

#include <cstdint>

#include "block_scanner.h"
#include "citation.h"
#include "command_line.h"
#include "diacritics.h"
#include "driver.h"
#include "escape_codes.h"
#include "id_code.h"
#include "input_kind.h"
#include "normalise.h"
#include "output.h"
#include "standard_output.h"
#include "state.h"
#include "translator/translator.h"
