// The DDL of a warehouse target table: CREATE TABLE with its primary key and
// table spaces, the unique index of the key, the ALTER TABLE of the columns
// added since the table was created, and the counters after an ALTER ran.
// The texts are for the target's own database, which the agent runs them
// on; every name in them passes qmd::generatedName.
#include <sqlext.h>

#include "Attribute.h"
#include "DataResource.h"
#include "KeyMap.h"
#include "PrimaryKey.h"
#include "controlsql.h"
#include "drmodule.h"
#include "generatedname.h"
#include "qmdfailure.h"

namespace {

// Replication control columns that CREATE TABLE writes in their ALTER form.
bool writtenAsAdded(const ZQSTRING& column) {
    // Both names are compared exactly as stored; every other column gets the plain CREATE TABLE
    // form, flag 0.
    return column == ZQSTRING("JQZSNAP_REJ_CODE") || column == ZQSTRING("JQZSNAP_APPLY_QUAL");
}

// "schema.name", or name alone when schema is empty, each part checked.
ZQRC qualifiedName(const ZQSTRING& schema, const ZQSTRING& name, const char* method, ZQSTRING& out) {
    ZQSTRING first, second;
    if (schema.empty()) return qmd::generatedName(name, method, out);
    ZQRC rc = qmd::generatedName(schema, method, first);
    if (rc == 0) rc = qmd::generatedName(name, method, second);
    // out is assigned after both parts have passed, so a refused second part leaves it untouched
    // rather than holding half a name.
    if (rc == 0) out = first + "." + second;
    return rc;
}

}  // namespace

ZQRC DataResource::targetName(const char* method, ZQSTRING& out) const {
    return qualifiedName(row.schemaName, row.tableName, method, out);
}

// Builds the text that follows IN, without that word. A table space TS1 and an index space IX1,
// taken over unchanged, give "TS1 INDEX IN IX1"; no index space gives "TS1". When the index name
// is refused, clause already holds the table space, so callers must look at the return code before
// using it.
ZQRC DataResource::tableSpaceClause(ZQSTRING& clause) const {
    constexpr const char* kMethod = "DataResource::getKVTTableNameSpace";
    ZQSTRING data, index;
    if (!row.tableSpace.empty())
        if (ZQRC rc = qmd::generatedName(row.tableSpace, kMethod, data); rc != 0) return rc;
    clause = data;
    if (row.tableIndex.empty()) return ZQRC();
    ZQRC rc = qmd::generatedName(row.tableIndex, kMethod, index);
    if (rc == 0) clause += " INDEX IN " + index;
    return rc;
}

// A refused name and a definition without table spaces both come back as an empty text.
// genAutoCreateStmt therefore calls tableSpaceClause itself, to see the code.
ZQSTRING DataResource::getKVTTableNameSpace() {
    ZQSTRING clause;
    return tableSpaceClause(clause) == 0 ? clause : ZQSTRING();
}

// Writes the columns in list order, then the key clause, the closing bracket and the table spaces.
// Each failure returns an empty text with rc set, so a half-built statement does not get out. With
// createPrimaryKeyFlag set, addPrimaryKeys also renews uniqueIndexStmt as a side effect.
ZQSTRING DataResource::genAutoCreateStmt(ZQRC& rc) {
    constexpr const char* kMethod = "DataResource::genAutoCreateStmt";
    ZQSTRING name, stmt;
    rc = targetName(kMethod, name);
    if (rc != 0) return ZQSTRING();
    stmt = "CREATE TABLE " + name + "(";
    Attribute column;
    const char* separator = "";
    for (rc = column.listFirstDR(this); rc == 0; rc = column.listNext()) {
        const ZQSTRING expression = column.getCreateTableExpression(writtenAsAdded(column.getName()) ? 1 : 0);
        // An empty expression is a column name no statement can take.
        if (expression.empty()) {
            rc = qmd::failure(qmd::kNameRefused, kDRModule, kMethod, {column.getName()});
            return ZQSTRING();
        }
        stmt += separator + expression;
        separator = ", ";
    }
    // Not found is how the column list ends normally. It is cleared below, because callers take a
    // nonzero rc as a failure; any other code is a real read error.
    if (!DIRBase::isNotFound(rc)) return ZQSTRING();
    rc = ZQRC();
    // The key clause must go in before the closing bracket, and comma is 1 because it follows the
    // last column.
    if (row.createPrimaryKeyFlag != 0 && (rc = addPrimaryKeys(stmt, 1)) != 0) return ZQSTRING();
    stmt += ZQSTRING(")");
    ZQSTRING spaces;
    if ((rc = tableSpaceClause(spaces)) != 0) return ZQSTRING();
    if (spaces.size() > 1) stmt += " IN " + spaces;
    return stmt;
}

// Appends the primary key clause to stmt and leaves the matching index statement in
// uniqueIndexStmt, which is emptied first so that no earlier key's index survives. With comma set,
// a key PK1 over A and B gives ",  CONSTRAINT PK1 PRIMARY KEY ( A, B)"; for IR_SDBTYPE_KYLAR the
// constraint name is left out.
ZQRC DataResource::addPrimaryKeys(ZQSTRING& stmt, int comma) {
    constexpr const char* kMethod = "DataResource::addPrimaryKeys";
    uniqueIndexStmt = ZQSTRING();
    ZQRC rc;
    PrimaryKey* key = primaryKeyRel->getFirst(rc);
    // A definition without a key and with a zero code is a success: stmt stays as it is.
    if (rc != 0 || !key) return rc;
    const ZQSTRING separator = comma ? ", " : " ";
    const InformationResource* owner = getInformationResource(rc);
    if (rc != 0) return rc;
    if (!owner) return qmd::failure(qmd::kNotStored, kDRModule, kMethod, {kDRClass, row.tableName});
    // The whole clause is built apart, so that a refused name leaves stmt as it was.
    ZQSTRING clause, index, keyName;
    const bool indexed = owner->getSubdbType() == IR_SDBTYPE_KYLAR && row.createIndexFlag != 0;
    if (owner->getSubdbType() == IR_SDBTYPE_KYLAR) {
        clause = separator + " PRIMARY KEY ( ";
        if (indexed) {
            ZQSTRING indexName, table;
            rc = qualifiedName(row.pKeyIndexOwner, row.pKeyIndexName, kMethod, indexName);
            if (rc == 0) rc = targetName(kMethod, table);
            if (rc != 0) return rc;
            index = "CREATE UNIQUE INDEX " + indexName + " ON " + table + "(";
        }
    } else {
        // The constraint name takes the table's schema for IR_SDBTYPE_HUVEKRISC alone; elsewhere
        // the empty schema makes qualifiedName return the bare key name.
        const ZQSTRING schema = owner->getSubdbType() == IR_SDBTYPE_HUVEKRISC ? row.schemaName : ZQSTRING();
        if ((rc = qualifiedName(schema, key->getName(), kMethod, keyName)) != 0) return rc;
        clause = separator + " CONSTRAINT " + keyName + " PRIMARY KEY ( ";
    }
    KeyMap pair;
    const char* between = "";
    for (rc = pair.listFirstByRef(key); rc == 0; rc = pair.listNext()) {
        // A code of its own, since rc steers the loop and is compared with not found after it.
        ZQRC read;
        const Attribute* column = pair.getPrimaryKeyAttribute(read);
        ZQSTRING columnName;
        if (read == 0 && column) read = qmd::generatedName(column->getName(), kMethod, columnName);
        if (read != 0) return read;
        clause += between + columnName;
        // Filled even when no index is wanted; the text is then dropped, because uniqueIndexStmt
        // takes it under indexed alone.
        index += between + columnName;
        between = ", ";
    }
    if (DIRBase::isNotFound(rc)) rc = ZQRC();
    if (indexed) uniqueIndexStmt = index + ")";
    stmt += clause + ")";
    return rc;
}

// With autoGenCreateStmt set, the statement is generated afresh on each call and replaces the
// stored text; otherwise the stored text is returned as it is.
ZQSTRING DataResource::getCreateStmt(ZQRC& rc) {
    if (row.autoGenCreateStmt != 0) {
        const ZQSTRING generated = genAutoCreateStmt(rc);
        if (rc == 0) createStmt.setValue(generated);
        if (rc != 0) {
            // After a failed generation the caller gets the text stored before together with the
            // generation's rc. The separate code keeps this read from overwriting that failure.
            ZQRC stored;
            return createStmt.getValue(stored);
        }
    }
    return createStmt.getValue(rc);
}

// Adds the columns numbered above lastColSeqNmCreate up to and including lastColSeqNmAlter, and
// stores the result in alterStmt. If the two marks are equal the text is a bare ALTER TABLE with
// nothing to add, which alterTable lets a caller find out first. A failure returns before
// setValue, so alterStmt keeps its earlier text.
ZQRC DataResource::genAlterStmt() {
    constexpr const char* kMethod = "DataResource::genAlterStmt";
    ZQRC rc;
    const InformationResource* owner = getInformationResource(rc);
    if (rc != 0) return rc;
    if (!owner) return qmd::failure(qmd::kNotStored, kDRModule, kMethod, {kDRClass, row.tableName});
    if (owner->getSubdbType() == IR_SDBTYPE_HUVEKCISC)
        return qmd::failure(qmd::kNoAlterForSubtype, kDRModule, kMethod, {name});
    ZQSTRING table;
    if ((rc = targetName(kMethod, table)) != 0) return rc;
    ZQSTRING stmt = "ALTER TABLE " + table;
    if (row.lastColSeqNmCreate < row.lastColSeqNmAlter) {
        Attribute column;
        for (rc = column.listFirstDR(this); rc == 0; rc = column.listNext()) {
            // With marks 5 and 7, columns 6 and 7 are added, while 5 and 8 are passed over.
            if (column.getSeqNo() <= row.lastColSeqNmCreate || column.getSeqNo() > row.lastColSeqNmAlter) continue;
            const ZQSTRING expression = column.getCreateTableExpression(1);
            if (expression.empty()) return qmd::failure(qmd::kNameRefused, kDRModule, kMethod, {column.getName()});
            stmt += "  ADD " + expression;
            if (column.getIsEditionCol() == 0) continue;
            // A missing edition must not end the column loop or fail the statement, hence a code
            // apart from rc.
            ZQRC edition;
            const std::uint32_t number = getCurrentEdition(edition);
            if (edition == 0) stmt += " " + ZQSTRING::number(number);  // without an edition, nothing
        }
        if (!DIRBase::isNotFound(rc)) return rc;
    }
    alterStmt.setValue(stmt);
    return ZQRC();
}

// On failure the text is a single blank, not an empty string, so test rc and not the text.
ZQSTRING DataResource::getAlterTableStmt(ZQRC& rc) {
    rc = genAlterStmt();
    if (rc != 0) return " ";
    return alterStmt.getValue(rc);
}

int DataResource::alterTable() const {
    return row.lastColSeqNmCreate < row.lastColSeqNmAlter && row.createTarTab != 0 && row.tableCreated != 0;
}

// Raises the create mark to the alter mark, after which alterTable returns 0 and genAlterStmt adds
// no column. Call it once the ALTER has run: called earlier, the pending columns would count as
// present and be left out of later statements.
void DataResource::alterTableSuccessful() {
    row.lastColSeqNmCreate = row.lastColSeqNmAlter;
    row.primaryKeyNew = 0;
    (void)update(1);  // the caller has nothing to do with a failed store
}

// A return of 0 can mean a failure, no row or a NULL edition number; rc tells them apart, being
// zero for the NULL. genAlterStmt then writes " 0" for a NULL.
std::uint32_t DataResource::getCurrentEdition(ZQRC& rc) {
    constexpr const char* kMethod = "DataResource::getCurrentEdition";
    ZQOdbcConnect& c = qmd::controlConnection();
    ZQSTRING editions;
    if ((rc = qmd::controlTable(c, "edition", editions)) != 0) return 0;
    qmd::Statement statement(c);
    SQLINTEGER number = 0;
    SQLLEN indicator = 0;
    rc = statement.prepare("SELECT editionnumber FROM " + editions + " where targettableid = ? ");
    if (rc == 0) rc = qmd::bindChars(statement, 1, id.getValue(), DIRId::kLength);
    if (rc == 0) rc = statement.bindCol(1, SQL_C_SLONG, &number, 0, &indicator);
    if (rc != 0) return 0;
    if (statement.fetch(rc) == 1) return indicator == SQL_NULL_DATA ? 0 : static_cast<std::uint32_t>(number);
    // Reached with a zero rc when the query ran but found no row, which becomes a failure of its
    // own.
    if (rc == 0) rc = qmd::failure(qmd::kNoEdition, kDRModule, kMethod, {row.tableName});
    return 0;
}
