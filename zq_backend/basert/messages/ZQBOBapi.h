// ZQBOBapi: a BAPI of a business object, with its parameters. Equality looks
// at the names, Number and the release and RFC texts, never at the short
// description or the nested list.
#pragma once

#include "RWTValSlist.h"
#include "ZQBapiParam.h"
#include "ZQSTRING.h"
#include "recordtrace.h"

class ZQBOBapi {
    [[no_unique_address]] RecordTrace<"ZQBOBapi", kTraceAssign> trace_;

public:
    RWTValSlist<ZQBapiParam> BapiParamList;
    ZQSTRING InternalName;
    ZQSTRING ExternalName;
    ZQSTRING ShortDescription;
    int Number = 0;  // carried unchanged
    ZQSTRING CreatedRelease;
    ZQSTRING RfcName;
    ZQSTRING ObsoletedRelease;

    ZQSTRING getInternalName() const { return InternalName; }
    ZQSTRING getExternalName() const { return ExternalName; }
    ZQSTRING getShortDescription() const { return ShortDescription; }
    ZQSTRING getCreatedRelease() const { return CreatedRelease; }
    ZQSTRING getRfcName() const { return RfcName; }
    ZQSTRING getObsoletedRelease() const { return ObsoletedRelease; }

    int operator==(const ZQBOBapi& o) const;
};
