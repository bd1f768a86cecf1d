// Deleting a source or target with its tables, and the checks that come
// first: whether its tables are in use, whether steps over them run on an
// agent site, whether a group's steps use them.
#include <sqlext.h>

#include <vector>

#include "AgentSite.h"
#include "DataResource.h"
#include "InformationResource.h"
#include "SecurityGroup.h"
#include "SqlDialect.h"
#include "ZQConfiguration.h"
#include "controlsql.h"
#include "historyrow.h"
#include "ircolumns.h"
#include "irmodule.h"

ZQRC InformationResource::destroyID(DIRId& ID, int destroyRel) {
    constexpr const char* kMethod = "InformationResource::destroyId";
    InformationResource doomed;
    ZQRC rc = doomed.retrieveId(ID);
    if (rc == 0 && destroyRel != 0) rc = doomed.isInUse();
    if (rc == 0 && destroyRel != 0) {
        // The ids first: each deletion changes the relation rows walked.
        std::vector<DIRId> tables;
        for (RelationElement* e = doomed.dataResourceList->getFirstElement(rc); e && rc == 0;
             e = doomed.dataResourceList->getNextElement(rc))
            tables.push_back(e->getId());
        for (std::size_t i = 0; rc == 0 && i < tables.size(); ++i) rc = DataResource::destroyID(tables[i], 1, 0);
        if (rc == 0) rc = doomed.SAPLogonParm.removeDB();
        if (rc == 0) rc = doomed.destroyRelations(ID);
    }
    // The long description goes with the row: an object stored later under
    // the same id (an import keeps ids) must not inherit it.
    if (rc == 0) rc = doomed.destroyRowAndDescription(ircol::table(), ID, kMethod);
    if (rc != 0) return rc.AddComment(kMethod);
    const ZQSTRING tag = "TYPE(DATABASE) DBNAME(" + doomed.dbName + ") SERVER(" + doomed.hostName + ") DBTYPE(" +
                         ZQSTRING::number(static_cast<long>(doomed.dbType)) + ")";
    return qmd::writeHistoryRow(qmd::controlConnection(), ZQConfiguration::getPrefix(), tag, kMethod);
}

ZQRC InformationResource::isInUse() {
    if (stored == 0) return ir::notStored("InformationResource::isInUse", name);
    ZQRC rc;
    for (DataResource* table = dataResourceList->getFirst(rc); table && rc == 0;
         table = dataResourceList->getNext(rc))
        if (ZQRC used = table->isInUse(0); used != 0) return used;
    return rc;
}

ZQRC InformationResource::checkAgentSourceUsed(AgentSite* inputAGS) {
    constexpr const char* kMethod = "InformationResource::checkAgentSourceUsed";
    ZQOdbcConnect& c = qmd::controlConnection();
    ZQSTRING rel;
    ZQRC rc = qmd::controlTable(c, "relationship", rel);
    // The steps on the site that read or write a table of this definition
    // (INTERSECT's legs bare: one back end refuses parentheses around them).
    qmd::Statement query(c);
    if (rc == 0)
        rc = query.prepare("select target_rztid from " + rel +
                           " where relation_name='BV_TO_AgentSite' and source_rztid =? INTERSECT "
                           " select source_rztid from " + rel +
                           " where (relation_name='BV_TO_Output_DR' or relation_name='BV_TO_Input_DR')  and "
                           " target_rztid in (select target_rztid from " + rel +
                           " where relation_name='IR_TO_DR_Rel' and source_rztid = ?)" +
                           c.dialect().readOnlyClause());
    const DIRId site = inputAGS->getDIRId();
    if (rc == 0) rc = qmd::bindChars(query, 1, site.getValue(), DIRId::kLength);
    if (rc == 0) rc = qmd::bindChars(query, 2, id.getValue(), DIRId::kLength);
    char step[DIRId::kLength + 1] = {};
    SQLLEN stepInd = 0;
    if (rc == 0) rc = query.bindCol(1, SQL_C_CHAR, step, sizeof step, &stepInd);
    if (rc == 0 && query.fetch(rc) == 1)
        return qmd::failure(qmd::kAgentSiteRunsSteps, kIRModule, kMethod, {name, inputAGS->getName()});
    if (rc != 0) rc.AddComment(kMethod);
    return rc;
}

int InformationResource::usesSourceSecurityGroup(ZQRC& rc, SecurityGroup* inputsec) {
    int answer = 0;
    rc = inputsec ? inputsec->checkSGSourceUse(this, answer) : ir::noObject("usesSourceSecurityGroup");
    return rc == 0 ? answer : 0;
}

int InformationResource::usesTargetSecurityGroup(ZQRC& rc, SecurityGroup* inputsec) {
    int answer = 0;
    rc = inputsec ? inputsec->checkBVUpdate(this, answer) : ir::noObject("usesTargetSecurityGroup");
    return rc == 0 ? answer : 0;
}
