// ZQBOName: the internal and external names of a business object, with a list
// of further texts. Equality looks at the two names only.
#pragma once

#include "RWTValSlist.h"
#include "ZQSTRING.h"
#include "recordtrace.h"

class ZQBOName {
    [[no_unique_address]] RecordTrace<"ZQBOName", kTraceAssign> trace_;

public:
    RWTValSlist<ZQSTRING> StringList;
    ZQSTRING InternalBOName;
    ZQSTRING ExternalBOName;

    ZQSTRING getInternalBOName() const { return InternalBOName; }
    ZQSTRING getExternalBOName() const { return ExternalBOName; }

    int operator==(const ZQBOName& o) const;
};
