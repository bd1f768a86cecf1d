// ZQAttributeData: one column of a table or file, as an agent reports it from
// a source's catalogue and as the server describes a step's columns to an
// agent. Equality looks at the names, the SQL type, the remarks and Number.
#pragma once

#include "ZQSTRING.h"
#include "recordtrace.h"

class ZQAttributeData {
    [[no_unique_address]] RecordTrace<"ZQAttributeData", kTraceLife> trace_;

public:
    ZQSTRING TableName;       // table or file that holds the column
    ZQSTRING TableQualifier;
    ZQSTRING ColumnName;
    int SQLType = 0;          // ODBC SQL type (1 CHAR, 12 VARCHAR, -2/-3 bit data, 3, 4, 11 ...)
    int CType = 0;            // ODBC C type
    int Scale = 0;
    int PrecDigits = 0;       // precision; the length of character columns
    int IsNull = 0;           // 1 when the column accepts nulls
    int Offset = 0;           // position in a fixed-format file
    ZQSTRING Remarks;
    int Number = 0;           // carried unchanged

    ZQSTRING GetTableName() const { return TableName; }
    void SetTableName(ZQSTRING s) { TableName = std::move(s); }
    ZQSTRING GetTableQualifier() const { return TableQualifier; }
    void SetTableQualifier(ZQSTRING s) { TableQualifier = std::move(s); }
    ZQSTRING GetColumnName() const { return ColumnName; }
    void SetColumnName(ZQSTRING s) { ColumnName = std::move(s); }
    ZQSTRING GetRemarks() const { return Remarks; }
    void SetRemarks(ZQSTRING s) { Remarks = std::move(s); }

    int operator==(const ZQAttributeData& o) const;
};
