// ZQColAttrData: one column of a sample result: its name and two integer
// attributes that the agent supplies. A fresh record has Number1 1.
#pragma once

#include "ZQSTRING.h"
#include "recordtrace.h"

class ZQColAttrData {
    [[no_unique_address]] RecordTrace<"ZQColAttrData", kTraceCopy | kTraceAssign> trace_;

public:
    ZQSTRING ColName;
    int Number1 = 1;
    int Number2 = 0;

    ZQSTRING getColName() const { return ColName; }

    int operator==(const ZQColAttrData& o) const;
};
