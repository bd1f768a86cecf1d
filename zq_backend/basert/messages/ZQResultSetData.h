// ZQResultSetData: one row of a sample result, its values in column order,
// all as texts.
#pragma once

#include <cstdint>

#include "RWTValSlist.h"
#include "ZQSTRING.h"
#include "recordtrace.h"

class ZQResultSetData {
    [[no_unique_address]] RecordTrace<"ZQResultSetData", kTraceCopy | kTraceAssign> trace_;

public:
    RWTValSlist<ZQSTRING> StringList;

    // Same number of values, equal pairwise.
    int operator==(const ZQResultSetData& o) const;
    // The UTF-16 units of all values together (no separators).
    std::uint32_t Size() const;
};
