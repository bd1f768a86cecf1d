// ZQRfcStElemDesc: an element of an RFC structure with its field
// descriptions. Equality looks at the two names, never at the nested list.
#pragma once

#include "RWTValSlist.h"
#include "ZQRfcFieldDesc.h"
#include "ZQSTRING.h"
#include "recordtrace.h"

class ZQRfcStElemDesc {
    [[no_unique_address]] RecordTrace<"ZQRfcStElemDesc", kTraceAssign> trace_;

public:
    RWTValSlist<ZQRfcFieldDesc> RfcFieldDescList;
    ZQSTRING StructureName;
    ZQSTRING ElementName;

    ZQSTRING getStructureName() const { return StructureName; }
    ZQSTRING getElementName() const { return ElementName; }

    int operator==(const ZQRfcStElemDesc& o) const;
};
