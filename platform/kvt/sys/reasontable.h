// The rows of the reason-code table (reasoncodes.def) as libkvtsys.so reads
// them: what a 32-bit code maps to, and its constant's name for the logs.
#pragma once

#include <cstdint>

namespace kvt {

struct ReasonRow {
    int32_t code;
    const char* name;     // the named constant, "SQLO_END_OF_FILE"
    int32_t sqlcode;      // the SQL code the code becomes in an sqlca
    bool reasonToken;     // whether its reason value becomes the one token
    const char* meaning;
};

// The row of `code`, or null when the table has none.
const ReasonRow* findReasonRow(int32_t code);

}  // namespace kvt
