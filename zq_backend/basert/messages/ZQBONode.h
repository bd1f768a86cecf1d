// ZQBONode: a business object of an SAP system, with its BAPIs and BAPI
// parameters. Equality looks at the two names only.
#pragma once

#include "RWTValSlist.h"
#include "ZQBOBapi.h"
#include "ZQBapiParam.h"
#include "ZQSTRING.h"
#include "recordtrace.h"

class ZQBONode {
    [[no_unique_address]] RecordTrace<"ZQBONode", kTraceAssign> trace_;

public:
    RWTValSlist<ZQBapiParam> BapiParamList;
    RWTValSlist<ZQBOBapi> BOBapiList;
    ZQSTRING InternalName;
    ZQSTRING ExternalName;
    ZQSTRING ShortDescription;

    ZQSTRING getInternalName() const { return InternalName; }
    ZQSTRING getExternalName() const { return ExternalName; }
    ZQSTRING getShortDescription() const { return ShortDescription; }

    int operator==(const ZQBONode& o) const;
};
