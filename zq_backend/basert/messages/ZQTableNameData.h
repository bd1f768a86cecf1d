// ZQTableNameData: one table of a warehouse source, as an agent reports it
// from the source's catalogue. It has no equality.
#pragma once

#include "ZQSTRING.h"
#include "recordtrace.h"

class ZQTableNameData {
    [[no_unique_address]] RecordTrace<"ZQTableNameData", kTraceLife> trace_;

public:
    ZQSTRING TableName;
    ZQSTRING Qualifier;
    ZQSTRING TypeName;      // table type
    ZQSTRING Remarks;
    int Number = 0;         // carried unchanged
    ZQSTRING DatabaseName;  // database that holds the table

    ZQSTRING GetTableName() const { return TableName; }
    void SetTableName(ZQSTRING s) { TableName = std::move(s); }
    ZQSTRING GetQualifier() const { return Qualifier; }
    void SetQualifier(ZQSTRING s) { Qualifier = std::move(s); }
    ZQSTRING GetTypeName() const { return TypeName; }
    void SetTypeName(ZQSTRING s) { TypeName = std::move(s); }
    ZQSTRING GetRemarks() const { return Remarks; }
    void SetRemarks(ZQSTRING s) { Remarks = std::move(s); }
    ZQSTRING GetDatabaseName() const { return DatabaseName; }
    void SetDatabaseName(ZQSTRING s) { DatabaseName = std::move(s); }
};
