// The index definitions of one table (or of the tables a pattern selects),
// in module PROMOIND: the product's own servers one entry per index with
// its COLNAMES text (section 5); host (sections 3 and 4) and midrange
// servers (sections 1 and 2) one entry per key column, "+" or "-" by
// ORDERING and the column name, the entries of one index adjacent in key
// order. Names are cut at their first blank; schemas keep their full
// length (a schema cut after eight characters would name another
// schema's table), and a value longer than its field is refused (400).
#include "objectddl.h"
#include "catalogquery.h"
#include "ddltrace.h"
#include "promoind.sqm.h"

namespace satpromote::ddl {

namespace {

constexpr ModuleRecords kModule{kvtsql_PROMOIND::kModuleRecord, kvtsql_PROMOIND::kRuntimeRecord};

template <size_t N, class Fetched>
bool storeWord(char (&field)[N], const Fetched& value) {
    return !value.wasCut() && storeField(field, firstWord(value.view()));
}

std::string whereClause(const char* first, const char* schema, const char* second, const char* table) {
    return std::string(" WHERE ") + first + " " + patternOperator(schema) + " ? AND " + second + " " +
           patternOperator(table) + " ?";
}

// The reader's working state: its sqlca and the list it builds.
struct IndexRead {
    sqlca ca = cleanSqlca();
    IndexList* list = nullptr;
};

// Runs one reader's rows on its own list and hands it to the caller.
template <class Rows>
int runReader(const char* schema, const char* table, IndexList** list, sqlca& out, Rows&& rows) {
    IndexRead read;
    read.list = newIndexList();
    int rc = kOk;
    if (!read.list) rc = kNoMemory;
    else if (!schema || !*schema || !table || !*table) rc = kBadInput;
    else rc = rows(read);
    out = read.ca;
    freeIndexList(*list);
    *list = read.list;
    return rc;
}

int syscatRows(IndexRead& read, const char* qualifier, const char* schema, const char* table) {
    CatalogQuery q(kModule, 5, read.ca);
    const std::string text =
        std::string("SELECT INDSCHEMA, INDNAME, TABSCHEMA, TABNAME, COLNAMES, UNIQUERULE FROM ") + qualifier +
        ".INDEXES" + whereClause("TABSCHEMA", schema, "TABNAME", table);
    if (int rc = q.prepare(text); rc) return rc;
    FilterValue s(schema), t(table);
    const sqla_host_var in[] = {s.var(), t.var()};
    if (int rc = q.open(in); rc) return rc;
    TerminatedText<31> indexSchema, tableSchema;
    VaryingText<31> indexName, tableName;
    VaryingText<321> columns;
    FixedText<1> rule;
    const sqla_host_var out[] = {indexSchema.var(), indexName.var(), tableSchema.var(),
                                 tableName.var(),   columns.var(),   rule.var()};
    for (bool row = true;;) {
        if (int rc = q.fetch(out, row); rc) return rc;
        if (!row) break;
        IndexEntry e{};
        if (!storeWord(e.indexSchema, indexSchema) || !storeWord(e.indexName, indexName) ||
            !storeWord(e.tableSchema, tableSchema) || !storeWord(e.tableName, tableName) ||
            !storeWord(e.columns, columns))
            return kBadInput;
        e.uniqueRule = rule.first();
        if (int rc = appendEntry(*read.list, e); rc) return rc;
    }
    return q.close();
}

// The key columns of one host or midrange index, one entry each.
int keyRows(IndexRead& read, const char* qualifier, bool midrange, const IndexEntry& index) {
    CatalogQuery q(kModule, midrange ? 2 : 4, read.ca);
    const std::string text = midrange ? std::string("SELECT COLSEQ, COLNAME, ORDERING FROM ") + qualifier +
                                            ".SYSKEYS WHERE IXDBNAME = ? AND IXNAME = ? order by 1"
                                      : std::string("SELECT COLNAME, COLSEQ, ORDERING FROM ") + qualifier +
                                            ".SYSKEYS WHERE IXCREATOR = ? AND IXNAME = ? order by 2";
    if (int rc = q.prepare(text); rc) return rc;
    FilterValue creator(index.indexSchema), name(index.indexName);
    const sqla_host_var in[] = {creator.var(), name.var()};
    if (int rc = q.open(in); rc) return rc;
    VaryingText<321> column;
    SmallNumber sequence;
    FixedText<1> ordering;
    const sqla_host_var hostOut[] = {column.var(), sequence.var(), ordering.var()};
    const sqla_host_var midrangeOut[] = {sequence.var(), column.var(), ordering.var()};
    for (bool row = true;;) {
        if (int rc = q.fetch(midrange ? midrangeOut : hostOut, row); rc) return rc;
        if (!row) break;
        IndexEntry e = index;
        const std::string key = std::string(ordering.first() == 'A' ? "+" : "-") + std::string(firstWord(column.view()));
        if (column.wasCut() || !storeField(e.columns, key)) return kBadInput;
        if (int rc = appendEntry(*read.list, e); rc) return rc;
    }
    return q.close();
}

int hostRows(IndexRead& read, const char* tag, const char* qualifier, const char* schema, const char* table) {
    CatalogQuery q(kModule, 3, read.ca);
    const bool oldForm = tag && (strcmp(tag, "HVQ0203") == 0 || strcmp(tag, "HVQ0301") == 0);
    const std::string text = std::string("SELECT CREATOR, NAME, TBCREATOR, TBNAME, COLCOUNT, UNIQUERULE") +
                             (oldForm ? "" : ", INDEXTYPE") + " FROM " + qualifier + ".SYSINDEXES" +
                             whereClause("TBCREATOR", schema, "TBNAME", table);
    if (int rc = q.prepare(text); rc) return rc;
    FilterValue s(schema), tv(table);
    const sqla_host_var in[] = {s.var(), tv.var()};
    if (int rc = q.open(in); rc) return rc;
    TerminatedText<31> creator, tableCreator;
    VaryingText<31> name, tableName;
    SmallNumber columns;
    FixedText<1> rule;
    TerminatedText<5> type;
    const sqla_host_var out[] = {creator.var(), name.var(), tableCreator.var(), tableName.var(),
                                 columns.var(), rule.var(), type.var()};
    const HostVariables outputs(out, oldForm ? 6 : 7);
    for (bool row = true;;) {
        if (int rc = q.fetch(outputs, row); rc) return rc;
        if (!row) break;
        IndexEntry index{};
        if (!storeWord(index.indexSchema, creator) || !storeWord(index.indexName, name) ||
            !storeWord(index.tableSchema, tableCreator) || !storeWord(index.tableName, tableName) ||
            (!oldForm && !storeWord(index.indexType, type)))
            return kBadInput;
        index.uniqueRule = rule.first();
        if (int rc = keyRows(read, qualifier, false, index); rc) return rc;
    }
    return q.close();
}

int midrangeRows(IndexRead& read, const char* qualifier, const char* schema, const char* table) {
    CatalogQuery q(kModule, 1, read.ca);
    const std::string text = std::string("SELECT DBNAME, NAME, TBNAME, TBDBNAME, UNIQUERULE FROM ") + qualifier +
                             ".SYSINDEXES" + whereClause("TBDBNAME", schema, "TBNAME", table);
    if (int rc = q.prepare(text); rc) return rc;
    FilterValue s(schema), tv(table);
    const sqla_host_var in[] = {s.var(), tv.var()};
    if (int rc = q.open(in); rc) return rc;
    TerminatedText<31> library, tableName;
    VaryingText<31> name, tableLibrary;
    FixedText<1> rule;
    const sqla_host_var out[] = {library.var(), name.var(), tableName.var(), tableLibrary.var(), rule.var()};
    for (bool row = true;;) {
        if (int rc = q.fetch(out, row); rc) return rc;
        if (!row) break;
        IndexEntry index{};
        if (!storeWord(index.indexSchema, library) || !storeWord(index.indexName, name) ||
            !storeWord(index.tableName, tableName) || !storeWord(index.tableSchema, tableLibrary))
            return kBadInput;
        index.uniqueRule = rule.first();
        if (int rc = keyRows(read, qualifier, true, index); rc) return rc;
    }
    return q.close();
}

}  // namespace

int readSyscatIndexes(const char* qualifier, const char* schema, const char* table, IndexList** list, sqlca& ca) {
    PromoteTrace trace(kFnReadSyscatIndexes);
    trace.data2(1, schema ? schema : "", table ? table : "");
    return trace.result(
        runReader(schema, table, list, ca, [&](IndexRead& r) { return syscatRows(r, qualifier, schema, table); }));
}

int readHostIndexes(const char* tag, const char* qualifier, const char* schema, const char* table, IndexList** list,
                    sqlca& ca) {
    return runReader(schema, table, list, ca, [&](IndexRead& r) { return hostRows(r, tag, qualifier, schema, table); });
}

int readMidrangeIndexes(const char* qualifier, const char* schema, const char* table, IndexList** list, sqlca& ca) {
    return runReader(schema, table, list, ca, [&](IndexRead& r) { return midrangeRows(r, qualifier, schema, table); });
}

int readIndexDefinitions(const char* family, const char* tag, const char* qualifier, const char* schema,
                         const char* table, IndexList** list, sqlca& ca) {
    PromoteTrace trace(kFnReadIndexDefinitions);
    trace.data(1, family ? family : "");
    const std::string f = family ? family : "";
    if (f == "WPJ") return trace.result(readMidrangeIndexes(qualifier, schema, table, list, ca));
    if (f == "HVQ") return trace.result(readHostIndexes(tag, qualifier, schema, table, list, ca));
    if (f == "SQL") return trace.result(readSyscatIndexes(qualifier, schema, table, list, ca));
    return trace.result(kNothing);
}

}  // namespace satpromote::ddl
