// ZQRfcFieldDesc: an RFC field description of an SAP system, as an agent
// reads it. The numbers are carried unchanged; equality looks at the first
// two numbers and the value type.
#pragma once

#include "ZQSTRING.h"
#include "recordtrace.h"

class ZQRfcFieldDesc {
    [[no_unique_address]] RecordTrace<"ZQRfcFieldDesc", kTraceAssign> trace_;

public:
    int Number1 = 0;
    int Number2 = 0;
    int Number3 = 0;
    int Number4 = 0;
    int Number5 = 0;
    ZQSTRING ValueType;
    ZQSTRING Value;
    int Number6 = 0;

    ZQSTRING getValueType() const { return ValueType; }
    ZQSTRING getValue() const { return Value; }

    int operator==(const ZQRfcFieldDesc& o) const;
};
