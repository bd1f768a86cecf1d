// Storing a definition: the checks, create, update with its counter
// protection, a rename carried on to the rows of the table's columns and
// keys, and validate.
#include <sqlext.h>

#include "DataResource.h"
#include "controlsql.h"
#include "drcolumns.h"
#include "drmodule.h"
#include "loggedonuser.h"
#include "qmdfailure.h"

namespace {

bool holdsAmpersand(const DRRecord& row) {
    return row.schemaName.contains(u"&") || row.tableName.contains(u"&");
}

ZQRC ampersand(const char* method) {
    return qmd::failure(qmd::kAmpersandInName, kDRModule, method, {"&"});
}

// Runs an UPDATE of the rows that keep the table's names, its parameters
// bound by bind; a statement that changes no row succeeds.
template <class Bind>
ZQRC renameRows(const char* table, const char* setAndWhere, Bind bind) {
    ZQOdbcConnect& c = qmd::controlConnection();
    ZQSTRING qualified;
    if (ZQRC rc = qmd::controlTable(c, table, qualified); rc != 0) return rc;
    qmd::Statement statement(c);
    ZQRC rc = statement.prepare("UPDATE " + qualified + setAndWhere);
    if (rc == 0) rc = bind(statement);
    if (rc == 0) rc = statement.executeIgnoreNDF();
    return rc;
}

}  // namespace

// --- checks ------------------------------------------------------------------------

ZQRC DataResource::verify_attributes() {
    if (row.irName.empty() || row.tableName.empty())
        return qmd::failure(qmd::kNoOwnerOrTable, kDRModule, "DataResource::verify_attributes");
    return ZQRC();
}

void DataResource::verify_Name(const dbaseType& dbType) {
    if (InformationResource::isCaseSensitive(dbType)) return;
    row.schemaName.toUpper();
    row.tableName.toUpper();
}

void DataResource::applyFileDefaults(bool flatFile) {
    if (flatFile && row.fileType == NotSet) row.fileType = row.charDelm.empty() ? Comma : Character;
    if (row.fileType == Comma) row.charDelm = ",";
    if (row.fileType == Tab) row.charDelm = "\t";
}

ZQRC DataResource::validate() {
    ZQRC rc;
    const InformationResource* owner = informationResourceRel->getFirst(rc);
    if (rc == 0 && owner && owner->getDbType() == IR_DBTYPE_FLATFILE) return rc;
    ZQRC counted;
    if (attributeList->entries(counted) == 0)
        return qmd::failure(qmd::kNoColumns, kDRModule, "DataResource::validate", {row.tableName});
    return rc != 0 ? rc : counted;
}

// --- create ------------------------------------------------------------------------

ZQRC DataResource::create(const dbaseType& dbType, const sdbType& IRsubType, int isWarehouse,
                          int isNew) {
    constexpr const char* kMethod = "DataResource::create";
    stored = 0;
    if (holdsAmpersand(row)) return ampersand(kMethod);
    if (isWarehouse != 0 && IRsubType != IR_SDBTYPE_FFLOCAL && IRsubType != IR_SDBTYPE_FFREMOTE) {
        ZQRC rc;
        const std::uint32_t limit = InformationResource::getTrgDRNameLenMax(IRsubType, rc);
        if (rc != 0) return rc.AddComment(kMethod);
        if (row.tableName.size() > limit)
            return qmd::failure(qmd::kTableNameTooLong, kDRModule, kMethod,
                                {"table", row.tableName, ZQSTRING::number(limit)});
    }
    ZQRC rc = verify_attributes();
    if (rc != 0) return rc.AddComment(kMethod);
    verify_Name(dbType);
    applyFileDefaults(dbType == IR_DBTYPE_FLATFILE);
    DIRInsert insert(drcol::table());
    rowcol::WrittenRow written(drcol::specs(), drcol::values(row));
    (void)written.addTo(insert);  // recording the columns cannot fail
    qmd::Statement statement(qmd::controlConnection());
    rc = SQLInsert(isNew, insert, statement);
    if (rc != 0) return qmd::duplicateKey(rc, kDRModule, kMethod, {kDRClass, row.tableName});
    stored = 1;
    rc = storeTexts(kMethod, "DataResource::create - SAPparam");
    if (rc != 0) return rc;
    // The row holds the names now: the next update renames nothing.
    storedSchemaName = row.schemaName;
    storedTableName = row.tableName;
    nameChanged = 0;
    return rc;
}

ZQRC DataResource::storeTexts(const char* method, const char* sapComment) {
    const ZQSTRING m(method);
    if (ZQRC rc = createStmt.store(); rc != 0) return rc.AddComment(m + " - createStmt");
    if (ZQRC rc = alterStmt.store(); rc != 0) return rc.AddComment(m + " - alterStmt");
    if (ZQRC rc = sapParam.store(); rc != 0) return rc.AddComment(sapComment);
    return ZQRC();
}

// --- update ------------------------------------------------------------------------

ZQRC DataResource::update(int updateAlterCreate) {
    constexpr const char* kMethod = "DataResource::update";
    if (stored == 0) return qmd::failure(qmd::kNotStored, kDRModule, kMethod, {kDRClass, row.tableName});
    if (holdsAmpersand(row)) return ampersand(kMethod);
    ZQRC rc = verify_attributes();
    if (rc != 0) return rc.AddComment(kMethod);
    const InformationResource* owner = getInformationResource(rc);
    if (rc != 0) return rc.AddComment(kMethod);
    if (!owner) return qmd::failure(qmd::kNotStored, kDRModule, kMethod, {kDRClass, row.tableName});
    verify_Name(owner->getDbType());
    applyFileDefaults(owner->getDbType() == IR_DBTYPE_FLATFILE);
    if (updateAlterCreate == 0)
        if (rc = keepStoredCounters(); rc != 0) return rc;
    DIRInsert insert(drcol::table());
    rowcol::WrittenRow written(drcol::specs(), drcol::values(row));
    (void)written.addTo(insert);  // recording the columns cannot fail
    qmd::Statement statement(qmd::controlConnection());
    rc = SQLUpdate(insert, statement);
    if (rc != 0) {
        rc = qmd::duplicateKey(rc, kDRModule, kMethod, {kDRClass, row.tableName});
        if (rc != qmd::kDuplicateName) rc.AddComment("DataResource::update - createStmt");
        return rc;
    }
    if (rc = storeTexts(kMethod, kMethod); rc != 0) return rc;
    stored = 1;
    return nameChanged != 0 ? carryRename() : rc;
}

DataResource::UpdateMarks DataResource::updateMarks() const {
    return {.irName = row.irName,
            .updatedBy = updatedBy,
            .storedSchemaName = storedSchemaName,
            .storedTableName = storedTableName,
            .updateTs = updateTs,
            .nameChanged = nameChanged};
}

void DataResource::restoreUpdateMarks(const UpdateMarks& marks) {
    row.irName = marks.irName;
    updatedBy = marks.updatedBy;
    storedSchemaName = marks.storedSchemaName;
    storedTableName = marks.storedTableName;
    updateTs = marks.updateTs;
    nameChanged = marks.nameChanged;
}

// The column counters as stored: only the statements that built a CREATE or
// ALTER (updateAlterCreate 1) may change them.
ZQRC DataResource::keepStoredCounters() {
    if (row.lastColSeqNmCreate == 0 && row.lastColSeqNmAlter == 0) return ZQRC();
    DataResource onDisk;
    DIRId wanted = id;
    if (ZQRC rc = onDisk.retrieveId(wanted); rc != 0) return rc;
    row.lastColSeqNmCreate = onDisk.row.lastColSeqNmCreate;
    row.lastColSeqNmAlter = onDisk.row.lastColSeqNmAlter;
    return ZQRC();
}

// The new names into the rows of the table's columns and keys. A failure
// keeps nameChanged and the stored names, so that the next update carries
// the rename on. The rename stands; 3171 tells the caller that steps use
// the table under its old name.
ZQRC DataResource::carryRename() {
    if (ZQRC rc = renameColumnsAndKeys(); rc != 0) return rc;
    nameChanged = 0;
    storedSchemaName = row.schemaName;
    storedTableName = row.tableName;
    ZQRC rc;
    const int writers = businessViewOutputList->entries(rc);
    if (rc != 0) return rc;
    const int readers = businessViewInputList->entries(rc);
    if (rc != 0 || writers + readers == 0) return rc;
    ZQRC inUse = qmd::failure(qmd::kRenamedTableInUse, kDRModule, "DataResource::update", {row.tableName});
    inUse.SetWarning(1);
    return inUse;
}

ZQRC DataResource::renameColumnsAndKeys() {
    WideParameter schema(row.schemaName), table(row.tableName), oldSchema(storedSchemaName),
        oldTable(storedTableName), owner(row.irName);
    // The names, then the old names and the owner, from parameter first on.
    auto bindNames = [&](ZQOdbcCursor& s, unsigned first) {
        ZQRC rc;
        for (WideParameter* p : {&schema, &table, &oldSchema, &oldTable, &owner})
            if (rc == 0) rc = p->bind(s, first++, SQL_VARCHAR);
        return rc;
    };
    ZQRC rc;
    const int columns = attributeList->entries(rc);
    if (rc != 0) return rc;
    if (columns > 0) {
        // The column objects it held carry the old names.
        attributeList->unload();
        ZQSTRING user;
        (void)loggedOnUserId(user);  // nobody logged on: an empty id
        WideParameter updatedBy(user);
        SQL_TIMESTAMP_STRUCT now{};
        TimeStamp().toOdbc(now);
        rc = renameRows("attribute",
                        " SET updated_by = ?, update_ts = ?, largeDRSchemaName = ?,largeDRTableName = ?"
                        " WHERE largedrschemaname = ? AND largedrtablename = ? AND irname = ? ",
                        [&](ZQOdbcCursor& s) {
                            ZQRC bound = updatedBy.bind(s, 1, SQL_CHAR, 128);
                            if (bound == 0)
                                bound = s.bindParameter(2, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP,
                                                        SQL_TYPE_TIMESTAMP, 19, 0, &now, 0, nullptr);
                            return bound == 0 ? bindNames(s, 3) : bound;
                        });
        if (rc != 0) return rc;
    }
    return renameRows("key",
                      " SET largeDRSchemaName = ?,largeDRTableName = ?"
                      " WHERE largedrschemaname = ? AND largedrtablename = ? AND irname = ? ",
                      [&](ZQOdbcCursor& s) { return bindNames(s, 1); });
}
