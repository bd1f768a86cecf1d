#include "basetables.h"

#include "DIRBinary.h"
#include "DIRString.h"
#include "objectids.h"

namespace {

using TableBuilder = ZQRC (*)(const SqlDialect&, const ZQSTRING& prefix, ZQSTRING& sql);

ZQRC relationshipTable(const SqlDialect& d, const ZQSTRING& prefix, ZQSTRING& sql) {
    return d.createTable(prefix, "RELATIONSHIP",
                         {{"relation_name", SqlType::Char, 20, true},
                          {"source_rztid", SqlType::Char, 10, true},
                          {"target_rztid", SqlType::Char, 10, true}},
                         sql);
}

ZQRC textsTable(const SqlDialect& d, const ZQSTRING& prefix, ZQSTRING& sql) {
    return d.createTable(prefix, "RZTSTRINGS",
                         {{"name", SqlType::Char, 20, true},
                          {"rztid", SqlType::Char, 10},
                          {"seqno", SqlType::Smallint},
                          {"text", SqlType::Clob, static_cast<int>(DIRString::kMaxBytes)}},
                         sql);
}

ZQRC valuesTable(const SqlDialect& d, const ZQSTRING& prefix, ZQSTRING& sql) {
    return d.createTable(prefix, "BINARYDATA",
                         {{"name", SqlType::Char, 20, true},
                          {"rztid", SqlType::Char, 10},
                          {"seqno", SqlType::Smallint},
                          {"data", SqlType::Blob, static_cast<int>(DIRBinary::kChunkBytes)}},
                         sql);
}

const TableBuilder kTables[] = {relationshipTable, textsTable, valuesTable};
const char* const kTableNames[] = {"RELATIONSHIP", "RZTSTRINGS", "BINARYDATA"};

struct Index {
    const char* name;
    const char* table;
    const char* columns[3];
};

const Index kIndexes[] = {
    {"RZTSTRINGSI1", "RZTSTRINGS", {"name", "rztid", "seqno"}},
    {"RELATIONSHIPI1", "RELATIONSHIP", {"source_rztid", "relation_name", "target_rztid"}},
    {"RELATIONSHIPI2", "RELATIONSHIP", {"target_rztid", "relation_name", "source_rztid"}},
};

}  // namespace

ZQRC createBaseTables(ZQOdbcConnect& connection, const ZQSTRING& prefix) {
    const SqlDialect& d = connection.dialect();
    for (TableBuilder build : kTables) {
        ZQSTRING sql;
        ZQRC rc = build(d, prefix, sql);
        if (rc == 0) rc = connection.executeStmt(sql, 0);
        if (rc != 0) return rc;
    }
    for (const Index& index : kIndexes) {
        ZQSTRING sql;
        const auto& col = index.columns;
        ZQRC rc = d.createIndex(prefix, index.name, index.table, {col[0], col[1], col[2]}, true, sql);
        if (rc == 0) rc = connection.executeStmt(sql, 0);
        if (rc != 0) return rc;
    }
    return createObjectIdAllocator(connection, prefix);
}

ZQRC dropBaseTables(ZQOdbcConnect& connection, const ZQSTRING& prefix) {
    for (const char* table : kTableNames) {
        ZQSTRING sql;
        ZQRC rc = connection.dialect().dropTable(prefix, table, sql);
        if (rc == 0) rc = connection.executeDrop(sql);
        if (rc != 0) return rc;
    }
    return dropObjectIdAllocator(connection, prefix);
}
