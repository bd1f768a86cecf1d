// ZQPrimaryKeyData: one column of a primary key. The underscore members follow
// the columns of the ODBC primary-key catalogue result; the set without
// underscores in front is a second copy of the table names, carried alike.
// Equality looks at the table, qualifier, key and column of the underscore set.
#pragma once

#include "ZQSTRING.h"
#include "recordtrace.h"

class ZQPrimaryKeyData {
    [[no_unique_address]] RecordTrace<"ZQPrimaryKeyData", kTraceLife> trace_;

public:
    ZQSTRING TableQualifier;
    ZQSTRING TableOwner;
    ZQSTRING TableName;
    ZQSTRING Table_Qualifier;
    ZQSTRING Table_Owner;
    ZQSTRING Table_Name;
    ZQSTRING Column_Name;
    int Key_Seq = 0;
    ZQSTRING PK_Name;

    ZQSTRING GetTableQualifier() const { return TableQualifier; }
    void SetTableQualifier(ZQSTRING s) { TableQualifier = std::move(s); }
    ZQSTRING GetTableOwner() const { return TableOwner; }
    void SetTableOwner(ZQSTRING s) { TableOwner = std::move(s); }
    ZQSTRING GetTableName() const { return TableName; }
    void SetTableName(ZQSTRING s) { TableName = std::move(s); }
    ZQSTRING GetTable_Qualifier() const { return Table_Qualifier; }
    void SetTable_Qualifier(ZQSTRING s) { Table_Qualifier = std::move(s); }
    ZQSTRING GetTable_Owner() const { return Table_Owner; }
    void SetTable_Owner(ZQSTRING s) { Table_Owner = std::move(s); }
    ZQSTRING GetTable_Name() const { return Table_Name; }
    void SetTable_Name(ZQSTRING s) { Table_Name = std::move(s); }
    ZQSTRING GetColumn_Name() const { return Column_Name; }
    void SetColumn_Name(ZQSTRING s) { Column_Name = std::move(s); }
    ZQSTRING GetPK_Name() const { return PK_Name; }
    void SetPK_Name(ZQSTRING s) { PK_Name = std::move(s); }

    int operator==(const ZQPrimaryKeyData& o) const;
};
