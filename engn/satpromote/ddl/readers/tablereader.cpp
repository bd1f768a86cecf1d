// readTableDefinitions: the catalog rows of the tables that a schema and a
// table name (each exact or a pattern) select, in module PROMOTBL (section
// 1 the tables, section 2 a view's base table). The fields by family:
//
// | field             | "SQL" (SYSCAT.TABLES) | "HVQ" (SYSJQZ.SYSTABLES) | "WPJ" (KOBRI.SYSTABLES) |
// |-------------------|-----------------------|--------------------------|-------------------------|
// | base table/schema | BASE_TABNAME/SCHEMA   | empty                    | SYSTEM_TABLE_NAME/SCHEMA|
// | column count      | COLCOUNT              | 0                        | COLCOUNT                |
// | data capture      | DATACAPTURE           | DATACAPTURE              | 0                       |
// | index, long space | INDEX_/LONG_TBSPACE   | empty                    | empty                   |
// | key columns, id   | KEYCOLUMNS, KEYINDEXID| 0                        | 0                       |
// | database          | empty                 | DBNAME                   | empty                   |
// | table id          | TABLEID               | 0                        | 0                       |
// | name, schema      | TABNAME, TABSCHEMA    | NAME, CREATOR            | TABLE_NAME, TABLE_SCHEMA|
// | table space (id)  | TBSPACE, TBSPACEID    | TSNAME, 0                | empty, 0                |
// | type              | TYPE                  | TYPE                     | TABLE_TYPE              |
// | audit             | 0                     | AUDITING                 | 0                       |
//
// The host statement selects CREATOR and NAME as well, so that a pattern
// request gives each table its own name rather than the pattern. Texts end
// at their fetched length and are cut at their first blank; a value longer
// than its field is refused (400), never cut. A view of the product's own
// servers is followed by its base table (its one dependency row, which
// must be a table); a view without a dependency row is kept without one.
#include <cstring>

#include "objectddl.h"
#include "catalogquery.h"
#include "ddltrace.h"
#include "promotbl.sqm.h"

namespace satpromote::ddl {

namespace {

constexpr ModuleRecords kModule{kvtsql_PROMOTBL::kModuleRecord, kvtsql_PROMOTBL::kRuntimeRecord};

// Stores the first word of a fetched text; false when it was cut by its
// variable or does not fit its field.
template <size_t N, class Fetched>
bool storeWord(char (&field)[N], const Fetched& value) {
    return !value.wasCut() && storeField(field, firstWord(value.view()));
}

std::string statementText(const std::string& family, const char* qualifier, const char* schema, const char* table) {
    const std::string where = std::string(" WHERE ") + (family == "SQL" ? "TABSCHEMA " : "CREATOR ") +
                              patternOperator(schema) + " ?" + (family == "SQL" ? " AND TABNAME " : " AND NAME ") +
                              patternOperator(table) + " ?";
    if (family == "SQL")
        return std::string("SELECT BASE_TABNAME,BASE_TABSCHEMA,COLCOUNT,DATACAPTURE,INDEX_TBSPACE,KEYCOLUMNS,"
                           "KEYINDEXID,TABLEID,TABNAME,TABSCHEMA,TBSPACE,TBSPACEID,TYPE, LONG_TBSPACE FROM ") +
               qualifier + ".TABLES" + where;
    if (family == "HVQ")
        return std::string("SELECT     TSNAME, DBNAME,AUDITING,DATACAPTURE,TYPE, CREATOR, NAME     FROM ") + qualifier +
               ".SYSTABLES" + where;
    return std::string("SELECT     SYSTEM_TABLE_NAME, SYSTEM_TABLE_SCHEMA, COLCOUNT,     TABLE_NAME, TABLE_SCHEMA, "
                       "TABLE_TYPE     FROM ") +
           qualifier + ".SYSTABLES" + where;
}

// The reader's working state: its sqlca and the list it builds.
struct TableRead {
    sqlca ca = cleanSqlca();
    TableList* list = nullptr;
};

// The base table of a view from its one dependency row.
int readBaseTable(TableRead& read, const TableEntry& view) {
    CatalogQuery q(kModule, 2, read.ca);
    if (int rc = q.prepare("SELECT BCREATOR, BNAME, BTYPE FROM SYSJQZ.SYSVIEWDEP WHERE DCREATOR = ? AND DNAME = ?"); rc)
        return rc;
    FilterValue schema(view.schema), name(view.tableName);
    const sqla_host_var in[] = {schema.var(), name.var()};
    if (int rc = q.open(in); rc) return rc;
    VaryingText<31> creator, base;
    FixedText<1> type;
    const sqla_host_var out[] = {creator.var(), base.var(), type.var()};
    TableEntry entry{};
    int rows = 0;
    for (bool row = true;;) {
        if (int rc = q.fetch(out, row); rc) return rc;
        if (!row) break;
        // One table, and only one, is a view's base.
        if (++rows > 1 || type.first() != 'T') return kUnsupportedLevel;
        if (!storeWord(entry.schema, creator) || !storeWord(entry.tableName, base)) return kBadInput;
        entry.type = 'T';
    }
    if (int rc = q.close(); rc) return rc;
    return rows == 0 ? kOk : appendEntry(*read.list, entry);
}

int readSyscatRow(CatalogQuery& q, TableRead& read, bool& row) {
    VaryingText<31> baseTable, indexSpace, tableName, tableSpace, longSpace;
    TerminatedText<31> baseSchema, schema;
    SmallNumber columns, keyColumns, keyIndex, tableId, spaceId;
    FixedText<1> capture, type;
    const sqla_host_var out[] = {baseTable.var(), baseSchema.var(), columns.var(),    capture.var(), indexSpace.var(),
                                 keyColumns.var(), keyIndex.var(),  tableId.var(),    tableName.var(), schema.var(),
                                 tableSpace.var(), spaceId.var(),   type.var(),       longSpace.var()};
    if (int rc = q.fetch(out, row); rc || !row) return rc;
    TableEntry e{};
    if (!storeWord(e.baseTable, baseTable) || !storeWord(e.baseSchema, baseSchema) ||
        !storeWord(e.indexTableSpace, indexSpace) || !storeWord(e.tableName, tableName) || !storeWord(e.schema, schema) ||
        !storeWord(e.tableSpace, tableSpace) || !storeWord(e.longTableSpace, longSpace))
        return kBadInput;
    e.columnCount = columns.orZero();
    e.dataCapture = capture.first();
    e.keyColumns = keyColumns.orZero();
    e.keyIndexId = keyIndex.orZero();
    e.tableId = tableId.orZero();
    e.tableSpaceId = spaceId.orZero();
    e.type = type.first();
    if (int rc = appendEntry(*read.list, e); rc) return rc;
    if (e.type == 'A') return kUnsupportedLevel;  // the alias stays in the list
    if (e.type == 'V') return readBaseTable(read, e);
    return kOk;
}

int readHostRow(CatalogQuery& q, TableRead& read, bool& row) {
    VaryingText<31> tableSpace, name;
    TerminatedText<31> database, creator;
    FixedText<1> audit, capture, type;
    const sqla_host_var out[] = {tableSpace.var(), database.var(), audit.var(), capture.var(),
                                 type.var(),       creator.var(),  name.var()};
    if (int rc = q.fetch(out, row); rc || !row) return rc;
    TableEntry e{};
    if (!storeWord(e.tableSpace, tableSpace) || !storeWord(e.databaseName, database) || !storeWord(e.schema, creator) ||
        !storeWord(e.tableName, name))
        return kBadInput;
    e.audit = audit.first();
    e.dataCapture = capture.first();
    e.type = type.first();
    return appendEntry(*read.list, e);
}

int readMidrangeRow(CatalogQuery& q, TableRead& read, bool& row) {
    VaryingText<31> systemName, tableName;
    TerminatedText<31> systemSchema, schema;
    SmallNumber columns;
    FixedText<1> type;
    const sqla_host_var out[] = {systemName.var(), systemSchema.var(), columns.var(),
                                 tableName.var(),  schema.var(),       type.var()};
    if (int rc = q.fetch(out, row); rc || !row) return rc;
    TableEntry e{};
    if (!storeWord(e.baseTable, systemName) || !storeWord(e.baseSchema, systemSchema) ||
        !storeWord(e.tableName, tableName) || !storeWord(e.schema, schema))
        return kBadInput;
    e.columnCount = columns.orZero();
    e.type = type.first();
    return appendEntry(*read.list, e);
}

int readRows(TableRead& read, const std::string& family, const char* qualifier, const char* schema, const char* table) {
    CatalogQuery q(kModule, 1, read.ca);
    if (int rc = q.prepare(statementText(family, qualifier, schema, table)); rc) return rc;
    FilterValue schemaValue(schema), tableValue(table);
    const sqla_host_var in[] = {schemaValue.var(), tableValue.var()};
    if (int rc = q.open(in); rc) return rc;
    auto readRow = family == "SQL" ? readSyscatRow : family == "HVQ" ? readHostRow : readMidrangeRow;
    for (bool row = true;;) {
        if (int rc = readRow(q, read, row); rc) return rc;
        if (!row) break;
    }
    return q.close();
}

}  // namespace

int readTableDefinitions(const char* family, const char* /*tag*/, const char* qualifier, const char* schema,
                         const char* table, TableList** list, sqlca& ca) {
    PromoteTrace trace(kFnReadTableDefinitions);
    trace.data2(1, schema ? schema : "", table ? table : "");
    TableRead read;
    read.list = newTableList();
    int rc = kOk;
    if (!read.list) rc = kNoMemory;
    else if (!schema || !*schema || !table || !*table) rc = kBadInput;
    else rc = readRows(read, family ? family : "", qualifier, schema, table);
    ca = read.ca;
    freeTableList(*list);
    *list = read.list;
    return trace.result(rc);
}

}  // namespace satpromote::ddl
