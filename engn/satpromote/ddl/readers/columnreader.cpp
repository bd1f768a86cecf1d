// readColumnDefinitions: the column rows of one table, in column-number
// order, in module PROMOCOL section 1. The product's own servers give code
// page, table and type schema and key sequence (a row whose KEYSEQ is not
// null counts as a key column); the host servers a foreign-key text and a
// label; the midrange servers CCSID and scale with their null flags and a
// label. Type names keep their inner blank ("LONG VARCHAR") on the
// product's own servers, whose statement selects the column "DEFAULT"
// delimited (the word alone is not a column name to either back end); the
// default text is kept whole. A value longer than its field is refused.
#include "objectddl.h"
#include "catalogquery.h"
#include "ddltrace.h"
#include "promocol.sqm.h"

namespace satpromote::ddl {

namespace {

constexpr ModuleRecords kModule{kvtsql_PROMOCOL::kModuleRecord, kvtsql_PROMOCOL::kRuntimeRecord};

template <size_t N, class Fetched>
bool storeWord(char (&field)[N], const Fetched& value) {
    return !value.wasCut() && storeField(field, firstWord(value.view()));
}
template <size_t N, class Fetched>
bool storeWhole(char (&field)[N], const Fetched& value) {
    return !value.wasCut() && storeField(field, value.view());
}

std::string statementText(const std::string& family, const char* qualifier, const char* schema, const char* table) {
    const std::string a = patternOperator(schema), b = patternOperator(table);
    if (family == "SQL")
        return std::string("SELECT COLNAME,COLNO,TABNAME,TABSCHEMA,TYPENAME,TYPESCHEMA,LENGTH,SCALE,\"DEFAULT\",NULLS,"
                           "CODEPAGE, KEYSEQ FROM ") +
               qualifier + ".COLUMNS WHERE TABSCHEMA " + a + " ? AND TABNAME " + b + " ? ORDER BY 2";
    if (family == "HVQ")
        return std::string("SELECT NAME,COLNO,COLTYPE,          LENGTH,SCALE,\"DEFAULT\",NULLS,FOREIGNKEY,LABEL          FROM ") +
               qualifier + ".SYSCOLUMNS          WHERE TBCREATOR " + a + " ? AND TBNAME " + b + " ?          ORDER BY 2";
    return std::string("SELECT NAME,COLNO,COLTYPE,          LENGTH,SCALE,HAS_DEFAULT,NULLS,CCSID,LABEL          FROM ") +
           qualifier + ".SYSCOLUMNS          WHERE DBNAME " + a + " ? AND TBNAME " + b + " ?          ORDER BY 2";
}

int readSyscatRow(CatalogQuery& q, ColumnList& list, bool& row) {
    VaryingText<129> name, tableName;
    TerminatedText<129> tableSchema, typeSchema;
    VaryingText<31> typeName;
    VaryingText<2001> defaultText;
    SmallNumber number, scale, codePage, keySequence;
    WholeNumber length;
    FixedText<1> nulls;
    const sqla_host_var out[] = {name.var(),   number.var(),      tableName.var(), tableSchema.var(),
                                 typeName.var(), typeSchema.var(), length.var(),    scale.var(),
                                 defaultText.var(), nulls.var(),   codePage.var(),  keySequence.var()};
    if (int rc = q.fetch(out, row); rc || !row) return rc;
    ColumnEntry e{};
    if (!storeWord(e.name, name) || !storeWord(e.tableName, tableName) || !storeWord(e.tableSchema, tableSchema) ||
        !storeWord(e.typeSchema, typeSchema) || !storeWhole(e.typeName, typeName) ||
        !storeWhole(e.defaultText, defaultText))
        return kBadInput;
    e.number = number.orZero();
    e.length = length.orZero();
    e.scale = scale.orZero();
    e.nulls = nulls.first();
    e.codePage = codePage.orZero();
    e.keySequence = keySequence.orZero();
    if (!keySequence.isNull()) ++list.keyColumns;
    return appendEntry(list, e);
}

int readHostRow(CatalogQuery& q, ColumnList& list, bool& row, bool midrange) {
    VaryingText<129> name;
    VaryingText<31> typeName;
    VaryingText<2001> defaultText;
    SmallNumber number, scale;
    WholeNumber length, ccsid;
    FixedText<1> nulls;
    TerminatedText<19> foreignKey, label;
    // The midrange statement has CCSID where the host one has FOREIGNKEY.
    const sqla_host_var out[] = {name.var(),  number.var(), typeName.var(), length.var(), scale.var(), defaultText.var(),
                                 nulls.var(), midrange ? ccsid.var() : foreignKey.var(), label.var()};
    if (int rc = q.fetch(out, row); rc || !row) return rc;
    ColumnEntry e{};
    if (!storeWord(e.name, name) || !storeWord(e.typeName, typeName) || !storeWhole(e.defaultText, defaultText))
        return kBadInput;
    // Foreign key and label are never written: what fits is kept.
    (void)storeField(e.label, firstWord(label.view()));
    if (!midrange) (void)storeField(e.foreignKey, firstWord(foreignKey.view()));
    e.number = number.orZero();
    e.length = length.orZero();
    e.nulls = nulls.first();
    e.scale = midrange && scale.isNull() ? -1 : scale.orZero();
    if (midrange) {
        e.scaleIsNull = scale.indicator < 0 ? scale.indicator : 0;
        e.ccsid = ccsid.isNull() ? -1 : ccsid.value;
        e.ccsidIsNull = ccsid.indicator < 0 ? ccsid.indicator : 0;
    }
    return appendEntry(list, e);
}

int readRows(ColumnList& list, sqlca& ca, const std::string& family, const char* qualifier, const char* schema,
             const char* table) {
    CatalogQuery q(kModule, 1, ca);
    if (int rc = q.prepare(statementText(family, qualifier, schema, table)); rc) return rc;
    FilterValue schemaValue(schema), tableValue(table);
    const sqla_host_var in[] = {schemaValue.var(), tableValue.var()};
    if (int rc = q.open(in); rc) return rc;
    for (bool row = true;;) {
        const int rc = family == "SQL" ? readSyscatRow(q, list, row) : readHostRow(q, list, row, family == "WPJ");
        if (rc) return rc;
        if (!row) break;
    }
    return q.close();
}

}  // namespace

int readColumnDefinitions(const char* family, const char* /*tag*/, const char* qualifier, const char* schema,
                          const char* table, ColumnList** list, sqlca& out) {
    PromoteTrace trace(kFnReadColumnDefinitions);
    trace.data2(1, schema ? schema : "", table ? table : "");
    sqlca ca = cleanSqlca();
    ColumnList* read = newColumnList();
    const std::string f = family ? family : "";
    int rc = kOk;
    if (!read) rc = kNoMemory;
    else if (!schema || !*schema || !table || !*table) rc = kBadInput;
    else if (f != "SQL" && f != "HVQ" && f != "WPJ") rc = kUnsupportedLevel;
    else rc = readRows(*read, ca, f, qualifier, schema, table);
    out = ca;
    freeColumnList(*list);
    *list = read;
    return trace.result(rc);
}

}  // namespace satpromote::ddl
