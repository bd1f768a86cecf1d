// ZQForeignKeyData: one column pair of a foreign key. The underscore members
// follow the columns of the ODBC foreign-key catalogue result (rules held as
// texts); the two sets without underscores in front are further copies of the
// primary-key and foreign-key table names, carried alike. Equality looks at
// the foreign-key side only: table, qualifier, owner, key name and column.
#pragma once

#include "ZQSTRING.h"
#include "recordtrace.h"

// A key over several columns takes one record per column pair. For a key over columns A and B, two
// records share FK_Name and the table members and differ in FKColumn_Name, which alone makes them
// unequal.
class ZQForeignKeyData {
    // Declared first, so it is constructed before the texts and destroyed after them. The
    // attribute lets an empty tracer take no space of its own.
    [[no_unique_address]] RecordTrace<"ZQForeignKeyData", kTraceLife> trace_;

public:
    ZQSTRING PKTableQualifier;
    ZQSTRING PKTableOwner;
    ZQSTRING PKTableName;
    ZQSTRING FKTableQualifier;
    ZQSTRING FKTableOwner;
    ZQSTRING FKTableName;
    // Separate storage from PKTableQualifier and its neighbours: setting one form leaves the other
    // as it was, so code that fills a record must set the form its reader looks at.
    ZQSTRING PKTable_Qualifier;
    ZQSTRING PKTable_Owner;
    ZQSTRING PKTable_Name;
    ZQSTRING PKColumn_Name;
    ZQSTRING FKTable_Qualifier;
    ZQSTRING FKTable_Owner;
    // Equality reads this member, not FKTableName; two records that differ only in FKTableName are
    // equal.
    ZQSTRING FKTable_Name;
    ZQSTRING FKColumn_Name;
    // ODBC numbers the columns of a key from 1, so the initial 0 is not a real position. Equality
    // ignores it.
    int Key_Seq = 0;
    ZQSTRING Update_Rule;
    ZQSTRING Delete_Rule;
    ZQSTRING FK_Name;
    ZQSTRING PK_Name;

    ZQSTRING GetPKTableQualifier() const { return PKTableQualifier; }
    // Takes the text by value and moves it in, so a caller's named string keeps its value. The
    // other setters work the same way.
    void SetPKTableQualifier(ZQSTRING s) { PKTableQualifier = std::move(s); }
    ZQSTRING GetPKTableOwner() const { return PKTableOwner; }
    void SetPKTableOwner(ZQSTRING s) { PKTableOwner = std::move(s); }
    ZQSTRING GetPKTableName() const { return PKTableName; }
    void SetPKTableName(ZQSTRING s) { PKTableName = std::move(s); }
    ZQSTRING GetFKTableQualifier() const { return FKTableQualifier; }
    void SetFKTableQualifier(ZQSTRING s) { FKTableQualifier = std::move(s); }
    ZQSTRING GetFKTableOwner() const { return FKTableOwner; }
    void SetFKTableOwner(ZQSTRING s) { FKTableOwner = std::move(s); }
    ZQSTRING GetFKTableName() const { return FKTableName; }
    void SetFKTableName(ZQSTRING s) { FKTableName = std::move(s); }
    ZQSTRING GetPKTable_Qualifier() const { return PKTable_Qualifier; }
    void SetPKTable_Qualifier(ZQSTRING s) { PKTable_Qualifier = std::move(s); }
    ZQSTRING GetPKTable_Owner() const { return PKTable_Owner; }
    void SetPKTable_Owner(ZQSTRING s) { PKTable_Owner = std::move(s); }
    ZQSTRING GetPKTable_Name() const { return PKTable_Name; }
    void SetPKTable_Name(ZQSTRING s) { PKTable_Name = std::move(s); }
    ZQSTRING GetPKColumn_Name() const { return PKColumn_Name; }
    void SetPKColumn_Name(ZQSTRING s) { PKColumn_Name = std::move(s); }
    ZQSTRING GetFKTable_Qualifier() const { return FKTable_Qualifier; }
    void SetFKTable_Qualifier(ZQSTRING s) { FKTable_Qualifier = std::move(s); }
    ZQSTRING GetFKTable_Owner() const { return FKTable_Owner; }
    void SetFKTable_Owner(ZQSTRING s) { FKTable_Owner = std::move(s); }
    ZQSTRING GetFKTable_Name() const { return FKTable_Name; }
    void SetFKTable_Name(ZQSTRING s) { FKTable_Name = std::move(s); }
    ZQSTRING GetFKColumn_Name() const { return FKColumn_Name; }
    void SetFKColumn_Name(ZQSTRING s) { FKColumn_Name = std::move(s); }
    ZQSTRING GetUpdate_Rule() const { return Update_Rule; }
    void SetUpdate_Rule(ZQSTRING s) { Update_Rule = std::move(s); }
    ZQSTRING GetDelete_Rule() const { return Delete_Rule; }
    void SetDelete_Rule(ZQSTRING s) { Delete_Rule = std::move(s); }
    ZQSTRING GetFK_Name() const { return FK_Name; }
    void SetFK_Name(ZQSTRING s) { FK_Name = std::move(s); }
    ZQSTRING GetPK_Name() const { return PK_Name; }
    void SetPK_Name(ZQSTRING s) { PK_Name = std::move(s); }

    // Returns int, nonzero for equal.
    int operator==(const ZQForeignKeyData& o) const;
};
