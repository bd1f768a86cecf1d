// ZQCfgParm: one row of the configuration table as the server sends it to a
// client: name, owning component (the text of its ComponentEnum value), value
// type ("C" character, "N" numeric) and both values.
#pragma once

#include "ZQSTRING.h"
#include "recordtrace.h"

class ZQCfgParm {
    [[no_unique_address]] RecordTrace<"ZQCfgParm", kTraceCopy | kTraceAssign> trace_;

public:
    ZQSTRING CfgName;
    ZQSTRING CfgComp;
    ZQSTRING CfgValType;
    ZQSTRING CfgValChar;
    int CfgValInt = 0;

    ZQSTRING getCfgName() const { return CfgName; }
    ZQSTRING getCfgComp() const { return CfgComp; }
    ZQSTRING getCfgValType() const { return CfgValType; }
    ZQSTRING getCfgValChar() const { return CfgValChar; }

    int operator==(const ZQCfgParm& o) const;
};
