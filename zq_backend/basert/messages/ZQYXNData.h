// ZQYXNData: one data import of a web-traffic analysis source.
#pragma once

#include "ZQSTRING.h"
#include "recordtrace.h"

class ZQYXNData {
    [[no_unique_address]] RecordTrace<"ZQYXNData", kTraceCopy | kTraceAssign> trace_;

public:
    ZQSTRING SchemaName;
    int Number1 = 0;  // carried unchanged
    int Number2 = 0;  // carried unchanged
    ZQSTRING DataImportName;

    ZQSTRING getSchemaName() const { return SchemaName; }
    ZQSTRING getDataImportName() const { return DataImportName; }

    int operator==(const ZQYXNData& o) const;
};
