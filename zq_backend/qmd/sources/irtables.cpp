// The tables of a source or target: the collection, a new table made under
// the definition, a table found by its name, and a table moved to another.
#include "DataResource.h"
#include "Savepoint.h"
#include "InformationResource.h"
#include "controlsql.h"
#include "irmodule.h"
#include "qmdfailure.h"

RelationCollection<DataResource>* InformationResource::getDataResourceList(ZQRC& rc) {
    rc = stored ? ZQRC() : ir::notStored("InformationResource::getDataResourceList", name);
    return stored ? dataResourceList.get() : nullptr;
}

ZQRC InformationResource::createDataResource(DataResource* new_DR) {
    if (stored == 0) return ir::notStored("InformationResource::createDataResource", name);
    if (!new_DR) return ir::noObject("createDataResource");
    (void)new_DR->setIRName(name);  // cannot fail
    ZQRC rc = new_DR->create(dbType, subdbType, isWarehouse, 1);
    if (rc != 0) return rc.AddComment("InformationResource::createDataResource");
    // The table stays the caller's.
    return dataResourceList->addDB(new_DR, 0);
}

ZQRC InformationResource::retrieveDataResource(const ZQSTRING& dr_name, DataResource* DR) {
    if (stored == 0) return ir::notStored("InformationResource::retrieveDataResource", name);
    if (!DR) return ir::noObject("retrieveDataResource");
    ZQRC rc = DR->retrieve(name, dr_name);
    if (rc != 0) rc.AddComment("InformationResource::retrieveDataResource");
    return rc;
}

namespace {

// Points the steps that use the table through useRelation (BV_TO_Input_DR,
// BV_TO_Output_DR) at the new owner in their ownerRelation rows
// (BV_TO_SourceIR, BV_TO_TargetIR), where those name the table's current
// owner; no such step is success.
ZQRC repointSteps(const char* ownerRelation, const char* useRelation, const DIRId& newOwner, const DIRId& table) {
    ZQOdbcConnect& c = qmd::controlConnection();
    ZQSTRING rel;
    ZQRC rc = qmd::controlTable(c, "relationship", rel);
    qmd::Statement statement(c);
    if (rc == 0)
        rc = statement.prepare("UPDATE " + rel + " SET target_rztid = ? where relation_name='" + ownerRelation +
                               "' and target_rztid in (select source_rztid from " + rel +
                               " where relation_name='IR_TO_DR_Rel' and target_rztid = ?) and source_rztid in "
                               "(select source_rztid from " + rel + " where relation_name='" + useRelation +
                               "' and target_rztid = ?)");
    if (rc == 0) rc = qmd::bindChars(statement, 1, newOwner.getValue(), DIRId::kLength);
    if (rc == 0) rc = qmd::bindChars(statement, 2, table.getValue(), DIRId::kLength);
    if (rc == 0) rc = qmd::bindChars(statement, 3, table.getValue(), DIRId::kLength);
    if (rc == 0) rc = statement.executeIgnoreNDF();
    return rc;
}

}  // namespace

ZQRC InformationResource::moveDataResource(DataResource* drToMove, InformationResource* target_IR) {
    constexpr const char* kMethod = "InformationResource::moveDataResource";
    if (stored == 0) return ir::notStored(kMethod, name);
    if (!drToMove || !target_IR) return ir::noObject("moveDataResource");
    const DIRId table = drToMove->getDIRId();
    // Only a table of this definition moves: another's would get two owners.
    ZQRC rc;
    const int owned = dataResourceList->containsId(table, rc);
    if (rc != 0) return rc.AddComment(kMethod);
    if (owned == 0) return qmd::failure(qmd::kNotFound, kIRModule, kMethod, {"DataResource", drToMove->getName()});
    if (drToMove->getHighestStatus(rc) == BusinessView::Production)
        return qmd::failure(qmd::kTableInProduction, kIRModule, kMethod);
    (void)target_IR->getDataResourceList(rc);
    if (rc != 0) return rc.AddComment(kMethod);
    // All of the move or nothing of it: a table whose row names the new
    // owner while its columns, link or steps name the old one is lost to both.
    const DataResource::UpdateMarks before = drToMove->updateMarks();
    Savepoint unit(qmd::controlConnection());
    rc = unit.start();
    if (rc == 0) rc = moveRows(*drToMove, *target_IR);
    if (rc == 0) rc = unit.release();
    if (rc != 0) {
        (void)unit.rollback();  // the failure reported is the one that stopped the move
        drToMove->restoreUpdateMarks(before);
    }
    return rc;
}

ZQRC InformationResource::moveRows(DataResource& drToMove, InformationResource& target_IR) {
    constexpr const char* kMethod = "InformationResource::moveDataResource";
    const ZQSTRING targetName = target_IR.getName();
    (void)drToMove.setIRName(targetName);  // cannot fail
    ZQRC rc = drToMove.update(0);
    if (rc == 0) rc = updateAttributeIRName(&drToMove, targetName);
    if (rc != 0) return rc.AddComment(kMethod);
    // Before the unlink: both statements find the current owner through it.
    const DIRId newOwner = target_IR.getDIRId(), table = drToMove.getDIRId();
    rc = repointSteps("BV_TO_SourceIR", "BV_TO_Input_DR", newOwner, table);
    if (rc == 0) rc = repointSteps("BV_TO_TargetIR", "BV_TO_Output_DR", newOwner, table);
    if (rc != 0) return rc;
    // The link moves with the object: one that this definition's collection
    // loaded passes to the target's, so the unlink does not destroy it.
    return dataResourceList->handOverDB(&drToMove, *target_IR.dataResourceList, kMethod);
}
