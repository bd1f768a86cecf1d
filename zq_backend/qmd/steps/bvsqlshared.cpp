// The pieces that the step's SQL generators share (bvsql.h).
#include "DRCorrelation.h"
#include "InformationResource.h"
#include "bvsql.h"
#include "createtablecolumns.h"
#include "generatedname.h"
#include "qmdfailure.h"

namespace bvsql {

ZQRC failure(int code, const char* method, const FailureTokens& tokens) {
    return qmd::failure(code, kBVSqlModule, method, tokens);
}

ZQRC unknownMapKind(const char* method) {
    return makeFailure({.code = qmd::kUnknownMapKind,
                        .domain = ZQRC::WhsSrv,
                        .method = method,
                        .origin = moduleOrigin(kBVSqlModule)});
}

ZQRC name(const ZQSTRING& text, const char* method, ZQSTRING& out) {
    return qmd::generatedName(text, method, out);
}

// Splits at the first dot and checks each part by itself: S.T1 gives S and T1, A.B.C gives A and
// B.C. A text without a dot or with a leading quote is checked whole. The npos test comes first,
// so front is not reached for an empty text, and out changes only on success.
ZQRC qualified(const ZQSTRING& text, const char* method, ZQSTRING& out) {
    const std::size_t dot = text.find(u'.');
    if (dot == ZQSTRING::npos || text.front() == u'"') return name(text, method, out);
    ZQSTRING schema, table;
    ZQRC rc = name(text.subString(0, dot), method, schema);
    if (rc == 0) rc = name(text.subString(dot + 1), method, table);
    if (rc == 0) out = schema + "." + table;
    return rc;
}

// applies comes back true when the column must be given a value although no map supplies one.
// literal is set only in that case and otherwise keeps what the caller had in it.
ZQRC LiteralDefaults::applies(const Attribute& column, bool& applies, ZQSTRING& literal) {
    applies = false;
    if (column.getIsNull() != 0 || column.getODBCDataType() == ZQSTRING("ROWID")) return ZQRC();
    // The CREATE TABLE text is fetched for the first column that gets this far and kept for the
    // following ones. A failed read leaves read_ false, so the next call tries again.
    if (!read_) {
        ZQRC rc;
        create_ = step_.getCreateStmt(rc);
        if (rc != 0) return rc;
        read_ = true;
    }
    // The target's own definition of the column may give it a value.
    const auto columns = qmd::createTableColumns(create_);
    if (const qmd::CreateTableColumn* own = qmd::findColumn(columns, column.getName()))
        if (qmd::definitionHas(*own, u"NOT NULL WITH DEFAULT") || qmd::definitionHas(*own, u"IDENTITY"))
            return ZQRC();
    applies = true;
    literal = Attribute::getLiteralValue(column.getODBCDataType());
    return ZQRC();
}

ZQRC TypeInfoWalk::open(bool withCorrelations) {
    withCorrelations_ = withCorrelations;
    if (withCorrelations) {
        DataResource table;
        ZQRC rc;
        for (rc = table.listFirstByBVSourceTables(&step_); rc == 0; rc = table.listNext()) {
            // listNext reuses the one table object, so each source table is read again by its id
            // into an object of its own, which findCorrelation can compare with every later row.
            auto copy = std::make_unique<DataResource>();
            DIRId id = table.getDIRId();
            if ((rc = copy->retrieveId(id)) != 0) return rc;
            sources_.push_back(std::move(copy));
        }
        if (!DIRBase::isNotFound(rc)) return rc;
    }
    ZQRC rc = cursor_.listFirstAttributeTypeInfo(colName, irName, tableName, dbType, crelName, &step_);
    if (DIRBase::isNotFound(rc)) return ZQRC();
    return rc == 0 ? findCorrelation() : rc;
}

// Running past the last row counts as success, because the generators advance after each attribute
// map, the last one included.
ZQRC TypeInfoWalk::advance() {
    ZQRC rc = cursor_.listNextAttributeTypeInfo(colName, irName, tableName, dbType, crelName, &step_);
    if (DIRBase::isNotFound(rc)) return ZQRC();
    return rc == 0 ? findCorrelation() : rc;
}

// The last source table whose qualified name is the row's table gives the
// correlation (none: empty).
ZQRC TypeInfoWalk::findCorrelation() {
    // Cleared first, so that a row without a matching source table does not inherit the
    // correlation of the row before.
    correlation = ZQSTRING();
    if (!withCorrelations_) return ZQRC();
    for (const auto& table : sources_) {
        const ZQSTRING schema = table->getSchemaName();
        const ZQSTRING qualifiedName = schema.empty() ? table->getTableName() : schema + "." + table->getTableName();
        if (qualifiedName != tableName) continue;
        ZQRC rc;
        correlation = table->getCorrelationName(&step_, rc);
        if (rc != 0) return rc;
    }
    return ZQRC();
}

// With column C1, table S.T1, correlation A and crelName X, the aliased form is "A.C1 AS X" and
// the plain one "S.T1.C1". A flat file's column gets no qualifier, but still its alias.
ZQRC attributeColumn(Map& map, TypeInfoWalk& walk, bool aliased, const char* method, ZQSTRING& out) {
    ZQSTRING column;
    if (ZQRC rc = name(walk.colName, method, column); rc != 0) return rc;
    if (walk.dbType != IR_DBTYPE_FLATFILE) {
        if (aliased) {
            DRCorrelation own;
            ZQRC rc = own.retrieveByMap(&map);
            // The map's own correlation replaces the one that findCorrelation found for the row.
            // If it is empty, the table name becomes the qualifier.
            if (rc == 0) walk.correlation = own.getCorrelationName();
            else if (!DIRBase::isNotFound(rc)) return rc;
        }
        ZQSTRING table;
        const ZQSTRING& qualifier = aliased && !walk.correlation.empty() ? walk.correlation : walk.tableName;
        if (ZQRC rc = qualified(qualifier, method, table); rc != 0) return rc;
        column = table + "." + column;
    }
    if (aliased && !walk.crelName.empty()) {
        ZQSTRING alias;
        if (ZQRC rc = name(walk.crelName, method, alias); rc != 0) return rc;
        column += " AS " + alias;
    }
    out = column;
    return ZQRC();
}

}  // namespace bvsql
