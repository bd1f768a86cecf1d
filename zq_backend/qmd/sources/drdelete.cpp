// Deleting a table definition with what hangs on it, the checks that come
// first (which steps use the table), and the states of the steps that
// write it.
#include <sqlext.h>

#include <string_view>
#include <vector>

#include "Attribute.h"
#include "BusinessView.h"
#include "DataResource.h"
#include "ForeignKey.h"
#include "PrimaryKey.h"
#include "SqlDialect.h"
#include "ZQConfiguration.h"
#include "controlsql.h"
#include "drcolumns.h"
#include "drmodule.h"
#include "historyrow.h"
#include "qmdfailure.h"

namespace {

constexpr const char* kInUse = "DataResource::isInUse";

// 3154 when a step other than bvID reads the table; a failure of the query,
// its fetch included, as it came: a table must not look unread because
// the question failed.
ZQRC readByAnotherStep(DIRId tableId, DIRId bvID, const ZQSTRING& tableName) {
    ZQOdbcConnect& c = qmd::controlConnection();
    ZQSTRING steps, rel;
    ZQRC rc = qmd::controlTable(c, "businessview", steps);
    if (rc == 0) rc = qmd::controlTable(c, "relationship", rel);
    qmd::Statement query(c);
    if (rc == 0)
        rc = query.prepare("SELECT rztid FROM " + steps + " where rztid in (select source_rztid from " + rel +
                           " where relation_name='BV_TO_Input_DR' and target_rztid = ?)  and rztid <> ?" +
                           c.dialect().readOnlyClause());
    if (rc == 0) rc = qmd::bindChars(query, 1, tableId.getValue(), DIRId::kLength);
    if (rc == 0) rc = qmd::bindChars(query, 2, bvID.getValue(), DIRId::kLength);
    char step[DIRId::kLength + 1] = {};
    SQLLEN stepInd = 0;
    if (rc == 0) rc = query.bindCol(1, SQL_C_CHAR, step, sizeof step, &stepInd);
    if (rc != 0) return rc;
    if (query.fetch(rc) == 1) return qmd::failure(qmd::kTableRead, kDRModule, kInUse, {tableName});
    return rc;
}

}  // namespace

ZQRC DataResource::isInUse(int byPassInUse) {
    DIRId noStep;
    return isInUse(noStep, byPassInUse);
}

ZQRC DataResource::isInUse(DIRId& bvID, int byPassInUse) {
    ZQRC rc;
    if (byPassInUse == 0 && businessViewOutputList->entries(rc) > 0)
        return qmd::failure(qmd::kTableWritten, kDRModule, kInUse, {row.tableName});
    if (rc != 0) return rc;
    if (businessViewInputList->entries(rc) > 0) {
        if (byPassInUse == 0 || std::string_view(bvID.getValue()) == "XXXXXXXXXX")
            return qmd::failure(qmd::kTableRead, kDRModule, kInUse, {row.tableName});
        rc = readByAnotherStep(id, bvID, row.tableName);
    }
    if (rc != 0) return rc;
    for (RelationCollection<BusinessView>* steps : {udpManagedRel.get(), udpManagedCascadeRel.get(), hiddenRel.get()}) {
        if (steps->entries(rc) > 0) return qmd::failure(qmd::kRenamedTableInUse, kDRModule, kInUse);
        if (rc != 0) return rc;
    }
    PrimaryKey* key = primaryKeyRel->getFirst(rc);
    if (rc == 0 && key) rc = key->isInUse();
    if (rc != 0) return rc.AddComment(kInUse);
    // Columns that maps of other steps read, or conditions and key pairs use.
    Attribute column;
    for (rc = column.listFirstDR(this); rc == 0; rc = column.listNext())
        if (ZQRC used = column.isInUse(bvID, 1); used != 0) return used.AddComment(kInUse);
    return isNotFound(rc) ? ZQRC() : rc;
}

int DataResource::isInProduction() const {
    ZQRC rc;
    const BusinessView* writer =
        businessViewOutputList->entries(rc) > 0 ? businessViewOutputList->getFirst(rc) : nullptr;
    if (rc == 0 && writer && writer->getStatus() == BusinessView::Production) return 1;
    rc = ZQRC();
    for (BusinessView* reader = businessViewInputList->getFirst(rc); reader && rc == 0;
         reader = businessViewInputList->getNext(rc))
        if (reader->getStatus() == BusinessView::Production) return 1;
    return 0;  // a failed read counts as not in production
}

BusinessView::statusEnum DataResource::getHighestStatusKVT(ZQRC& rc) {
    if (!stored) {
        rc = qmd::failure(qmd::kNotStored, kDRModule, "DataResource::getHighestStatusKVT", {kDRClass, row.tableName});
        return BusinessView::Development;
    }
    BusinessView step;
    BusinessView::statusEnum highest = BusinessView::Development;
    for (rc = step.listFirstByTargetUDP(this); rc == 0; rc = step.listNext()) {
        if (step.getStatus() == BusinessView::Production) return BusinessView::Production;
        if (step.getStatus() == BusinessView::Test) highest = BusinessView::Test;
    }
    if (isNotFound(rc)) rc = ZQRC();
    return highest;
}

ZQRC DataResource::destroyColumns() {
    std::vector<DIRId> columns;
    Attribute walker;
    ZQRC rc;
    for (rc = walker.listFirstDR(this); rc == 0; rc = walker.listNext()) columns.push_back(walker.getDIRId());
    if (!isNotFound(rc)) return rc;
    // Each with its long description and its catalog-history row; the
    // table's DR_TO_Attr_Rel rows go with the table's relation rows.
    for (DIRId& column : columns)
        if (rc = Attribute::destroyID(column, 0); rc != 0) return rc;
    return ZQRC();
}

ZQRC DataResource::destroyDependants(DIRId& ID) {
    ZQRC rc;
    if (correlationRel->entries(rc) > 0) rc = destroyCorrelations();
    if (rc != 0) return rc;
    if (attributeList->entries(rc) > 0) rc = destroyColumns();
    if (rc != 0) return rc;
    if (PrimaryKey* key = primaryKeyRel->getFirst(rc); rc == 0 && key) {
        DIRId keyId = key->getDIRId();
        rc = PrimaryKey::destroyId(keyId, 1);
    }
    if (rc != 0) return rc;
    if (foreignKeyList->entries(rc) > 0) {
        std::vector<DIRId> keys;
        ForeignKey walker;
        for (rc = walker.listFirstByDR(id); rc == 0; rc = walker.listNext()) keys.push_back(walker.getDIRId());
        if (isNotFound(rc)) rc = ZQRC();
        for (std::size_t i = 0; rc == 0 && i < keys.size(); ++i) rc = ForeignKey::destroyId(keys[i], 1);
    }
    if (rc == 0) rc = createStmt.removeDB();
    if (rc == 0) rc = alterStmt.removeDB();
    if (rc == 0) rc = destroyRelations(ID);
    return rc;
}

ZQRC DataResource::destroyID(DIRId& ID, int destroyRel, int byPassInUse) {
    constexpr const char* kMethod = "DataResource::destroyId";
    DataResource doomed;
    ZQRC rc = doomed.retrieveId(ID);
    // Nothing goes while the table is in use.
    if (rc == 0 && destroyRel != 0) rc = doomed.isInUse(byPassInUse);
    if (rc != 0) return rc.AddComment(kMethod);
    // The owner's names for the history row, before its relation row goes.
    const InformationResource* owner = doomed.getInformationResource(rc);
    if (rc != 0) return rc.AddComment(kMethod);
    const bool owned = owner != nullptr;
    const ZQSTRING dbName = owned ? owner->getDbName() : ZQSTRING();
    const ZQSTRING hostName = owned ? owner->getHostName() : ZQSTRING();
    const long dbType = owned ? static_cast<long>(owner->getDbType()) : 0;
    if (destroyRel != 0) rc = doomed.destroyDependants(ID);
    // The long description and the SAP bytes go with the row: an object
    // stored later under the same id must not inherit them.
    if (rc == 0) rc = doomed.longDescription.removeDB();
    if (rc == 0) rc = doomed.sapParam.removeDB();
    if (rc == 0) {
        qmd::Statement statement(qmd::controlConnection());
        rc = SQLDeleteId(drcol::table(), ID, statement);
    }
    if (rc != 0) return rc.AddComment(kMethod);
    const ZQSTRING qualified = doomed.getName();
    if (!owned) return qmd::failure(qmd::kNotStored, kDRModule, kMethod, {kDRClass, doomed.row.tableName});
    const std::size_t dot = qualified.find(u'.');
    const ZQSTRING schema = dot == ZQSTRING::npos ? ZQSTRING() : ZQSTRING(qualified.substr(0, dot));
    const ZQSTRING table = dot == ZQSTRING::npos ? qualified : ZQSTRING(qualified.substr(dot + 1));
    const ZQSTRING tag = "TYPE(TABLES) TABNAME(" + qmd::historyTagName(table) + ") OWNER(" + schema +
                         ") DBNAME(" + dbName + ") SERVER(" + hostName + ") DBTYPE(" +
                         ZQSTRING::number(dbType) + ")";
    return qmd::writeHistoryRow(qmd::controlConnection(), ZQConfiguration::getPrefix(), tag, kMethod);
}
