// The program types of the catalogue. Most are stored with the control
// database's default objects before the catalogue runs, and the catalogue
// only looks them up by number (ProgType::retrieveProgramNum); a group
// creator that needs a type of its own keeps it by keepProgType.
#pragma once

#include <cstdint>

#include "ProgType.h"
#include "ZQRC.h"

namespace qmd {

struct ProgTypeRow {
    const char* programType = "";
    std::int32_t progNum = 0;
    const char* delimiter = "";
};

// Fills type with the row's values and creates it when no type has the
// row's number (a duplicate row counts as created). A stored type of that
// number is loaded into type instead and used as it is, whatever its text
// and delimiter. Code 0, or the first failure.
ZQRC keepProgType(const ProgTypeRow& row, ProgType& type);

}  // namespace qmd
