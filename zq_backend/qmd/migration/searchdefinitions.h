// The search definitions of the administration GUI's find dialogs, the
// rows of FINDATTRKVT that a control database gets: for five metadata
// classes the columns a user can search, then the comparison operators.
#pragma once

#include <cstdint>
#include <span>

#include "ZQRC.h"

namespace qmd {

// One row. A searchable column sets every field. An operator row sets only
// its name and order, with empty class and column and the operator flag;
// its find identifier and quotes flag are those of the row before it, as
// the rows are written one after the other on one object.
struct SearchDefinition {
    const char* qmdClass = "";
    const char* name = "";
    const char* column = "";
    std::int32_t findIdentifier = 0;
    std::uint32_t orderNo = 0;
    std::int32_t quotes = 0;
    bool isOperator = false;
};

// The 42 rows in the order they are written.
std::span<const SearchDefinition> searchDefinitions();

// Deletes every row of FINDATTRKVT (an empty table is no failure) and
// writes the rows in order. A failure of the first two rows, a duplicate
// included, ends it; a later row that is there already counts as written.
// Code 0, or the failure.
ZQRC writeSearchDefinitions();

}  // namespace qmd
