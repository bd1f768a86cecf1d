// ZQBapiParam: a parameter of a BAPI, with its RFC field and structure
// descriptions. Equality looks at the names, the usage, the four numbers and
// the RFC name, never at the nested lists.
#pragma once

#include "RWTValSlist.h"
#include "ZQRfcFieldDesc.h"
#include "ZQRfcStElemDesc.h"
#include "ZQSTRING.h"
#include "recordtrace.h"

class ZQBapiParam {
    [[no_unique_address]] RecordTrace<"ZQBapiParam", kTraceAssign> trace_;

public:
    RWTValSlist<ZQRfcFieldDesc> RfcFieldDescList;
    RWTValSlist<ZQRfcStElemDesc> RfcStElemDescList;
    ZQSTRING InternalName;
    ZQSTRING ExternalName;
    ZQSTRING ParamUsage;
    int Number1 = 0;  // the four numbers are carried unchanged
    int Number2 = 0;
    int Number3 = 0;
    int Number4 = 0;
    ZQSTRING RfcName;
    ZQSTRING RfcStruct;
    ZQSTRING RfcField;
    ZQSTRING ShortDescription;

    ZQSTRING getInternalName() const { return InternalName; }
    ZQSTRING getExternalName() const { return ExternalName; }
    ZQSTRING getParamUsage() const { return ParamUsage; }
    ZQSTRING getRfcName() const { return RfcName; }
    ZQSTRING getRfcStruct() const { return RfcStruct; }
    ZQSTRING getRfcField() const { return RfcField; }
    ZQSTRING getShortDescription() const { return ShortDescription; }

    int operator==(const ZQBapiParam& o) const;
};
