// The members of a process: its steps, tables, schedules and security
// groups, each a relationship row with the process as source; the lists of
// the processes that share a member; and the logged-on user's access.
#include <sqlext.h>

#include <string_view>

#include "BVSchedule.h"
#include "BusinessView.h"
#include "DataResource.h"
#include "Process.h"
#include "Savepoint.h"
#include "SecurityGroup.h"
#include "controlsql.h"
#include "memberlinks.h"
#include "procmodule.h"
#include "processcolumns.h"
#include "qmdfailure.h"

// --- lists by member ---------------------------------------------------------------------

// The processes at one end of the rows of a relation whose other end is the
// id given, or (throughSourceTables) a table of the source or target of that id.
struct Process::MemberList {
    const char* method;
    const char* relation;
    const char* processSide;  // the column of the process's id
    bool throughSourceTables = false;
};

ZQRC Process::listByMember(const MemberList& l, DIRId& ID) {
    const ZQSTRING comment = l.method + 1;  // without the leading blank
    ZQSTRING r;
    if (ZQRC rc = qmd::controlTable(qmd::controlConnection(), "relationship", r); rc != 0)
        return rc.AddComment(comment);
    const char* memberSide =
        std::string_view(l.processSide) == "source_rztid" ? "target_rztid" : "source_rztid";
    ZQSTRING where = ZQSTRING(" where rztid in (select ") + l.processSide + " from " + r +
                     " where relation_name='" + l.relation + "' and " + memberSide;
    where += l.throughSourceTables ? " in (select target_rztid from " + r +
                                         " where relation_name='IR_TO_DR_Rel' and source_rztid = ?))"
                                   : ZQSTRING(" = ?)");
    where += u"  ORDER BY name";
    auto select = std::make_unique<DIRSelect>(proccol::table(), where);
    listParm = ID;
    (void)select->addParm(1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR, DIRId::kLength, 0,
                          listParm.getValue(), DIRId::kLength, nullptr);  // recording cannot fail
    return openList(std::move(select), l.method, comment);
}

ZQRC Process::listFirstBySubject(DIRId& subjectID) {
    return listByMember({.method = " Process::listFirstBySubject",
                         .relation = "COLL_TO_Process",
                         .processSide = "target_rztid"},
                        subjectID);
}

ZQRC Process::listFirstByBV(DIRId& bvId) {
    return listByMember(
        {.method = " Process::listFirstByBV", .relation = "Process_TO_BV", .processSide = "source_rztid"},
        bvId);
}

ZQRC Process::listFirstByIR(DIRId& irID) {
    return listByMember({.method = " Process::listFirstByIR",
                         .relation = "Process_TO_DR",
                         .processSide = "source_rztid",
                         .throughSourceTables = true},
                        irID);
}

ZQRC Process::listFirstBySG(DIRId& sgID) {
    return listByMember(
        {.method = " Process::listFirstBySG", .relation = "Process_TO_SG", .processSide = "source_rztid"},
        sgID);
}

// --- steps, tables and security groups -------------------------------------------------

namespace {

qmd::LinkOwner owner(int stored, const ZQSTRING& name) {
    return {.stored = stored != 0, .module = kProcessModule, .ownerClass = kProcessClass, .name = name};
}

}  // namespace

ZQRC Process::addBusinessView(BusinessView* ibv) {
    constexpr const char* kMethod = " Process::addBusinessView";
    const bool memberStored = ibv && ibv->isStored();
    if (!stored || !memberStored)
        return qmd::changeMemberLink(owner(stored, name), stepRel, ibv, memberStored, true, kMethod);
    // The link (and the step's leaving its former process) and the rename
    // of its run history stand or fall together.
    Savepoint unit(qmd::controlConnection());
    ZQRC rc = unit.start();
    if (rc == 0) rc = stepRel.addDB(ibv, 0);
    const int status = ibv->getStatus();
    if (rc == 0 && (status == BusinessView::Test || status == BusinessView::Production))
        rc = updateProcessNameEditions(name, ibv->getName());
    if (rc == 0) return unit.release();
    (void)unit.rollback();  // the failure reported is the one that stopped the add
    // The collections in memory may hold what was undone: read them anew.
    stepRel.unload();
    ibv->getProcessList()->unload();
    return rc;
}

ZQRC Process::removeBusinessView(BusinessView* ibv) {
    return qmd::changeMemberLink(owner(stored, name), stepRel, ibv, ibv && ibv->isStored(), false,
                                 "Process::removeBusinessView");
}

ZQRC Process::addDataResource(DataResource* idr) {
    ZQRC rc = qmd::changeMemberLink(owner(stored, name), tableRel, idr, idr && idr->isStored(), true,
                                    " Process::addDataResource");
    if (rc == qmd::kDuplicateTarget) return ZQRC();  // linked already: nothing was written
    return rc;
}

ZQRC Process::removeDataResource(DataResource* idr) {
    constexpr const char* kMethod = "Process::removeDataResource";
    const bool memberStored = idr && idr->isStored();
    if (stored && memberStored)
        if (ZQRC rc = checkTableUse(*idr); rc != 0) return rc;
    return qmd::changeMemberLink(owner(stored, name), tableRel, idr, memberStored, false, kMethod);
}

ZQRC Process::checkTableUse(DataResource& table) {
    constexpr const char* kMethod = "Process::removeDataResource";
    ZQOdbcConnect& c = qmd::controlConnection();
    ZQSTRING steps, r;
    ZQRC rc = qmd::controlTable(c, "businessview", steps);
    if (rc == 0) rc = qmd::controlTable(c, "relationship", r);
    if (rc != 0) return rc.AddComment(kMethod);
    // How the step uses the table, in the order a step's uses are weighed:
    // read, filled, managed by its program.
    const ZQSTRING use =
        "CASE r.relation_name WHEN 'BV_TO_Input_DR' THEN 1 WHEN 'BV_TO_Output_DR' THEN 2 ELSE 3 END";
    DIRId processId = id;
    DIRId tableId = table.getDIRId();
    SQLINTEGER firstUse = 0;
    SQLLEN firstUseInd = 0;
    qmd::Statement statement(c);
    rc = statement.prepare(
        "SELECT " + use + " FROM " + steps + " bv, " + r + " r WHERE bv.rztid in (select target_rztid from " +
        r + " where relation_name='Process_TO_BV' and source_rztid = ?) and r.source_rztid = bv.rztid and"
        " r.target_rztid = ? and r.relation_name in ('BV_TO_Input_DR', 'BV_TO_Output_DR',"
        " 'BV_TO_UDPManagedDR') ORDER BY bv.name, " + use + c.dialect().readOnlyClause());
    if (rc == 0) rc = qmd::bindChars(statement, 1, processId.getValue(), DIRId::kLength);
    if (rc == 0) rc = qmd::bindChars(statement, 2, tableId.getValue(), DIRId::kLength);
    if (rc == 0) rc = statement.bindCol(1, SQL_C_SLONG, &firstUse, 0, &firstUseInd);
    if (rc != 0) return rc.AddComment(kMethod);
    if (statement.fetch(rc) != 1) return rc;  // no step uses it, or the read failed
    return qmd::failure(firstUse == 2 ? qmd::kTargetOfStep : qmd::kTableUsedByStep, kProcessModule,
                        kMethod, {kProcessClass, name});
}

ZQRC Process::addSecurityGroup(SecurityGroup* isg) {
    return qmd::changeMemberLink(owner(stored, name), groupRel, isg, isg && isg->isValid(), true,
                                 " Process::addSecurityGroup");
}

ZQRC Process::removeSecurityGroup(SecurityGroup* isg) {
    return qmd::changeMemberLink(owner(stored, name), groupRel, isg, isg && isg->isValid(), false,
                                 "Process::removeSecurityGroup");
}

// --- schedules ---------------------------------------------------------------------------

ZQRC Process::createBVSchedule(BVSchedule* newSchedule) {
    constexpr const char* kMethod = "Process::createBVSchedule";
    if (!stored || !newSchedule)
        return qmd::failure(qmd::kNotStored, kProcessModule, kMethod, {kProcessClass, name});
    if (ZQRC rc = newSchedule->create(1); rc != 0) return rc;
    return scheduleRel.addDB(newSchedule, 0);
}

ZQRC Process::deleteBVSchedule(BVSchedule* oldSchedule) {
    constexpr const char* kMethod = "Process::deleteBVSchedule";
    if (!stored || !oldSchedule)
        return qmd::failure(qmd::kNotStored, kProcessModule, kMethod, {kProcessClass, name});
    DIRId scheduleId = oldSchedule->getDIRId();
    if (ZQRC rc = BVSchedule::destroyId(scheduleId, 1); rc != 0) return rc;
    return scheduleRel.destroyDB(oldSchedule);  // its row went with the schedule's relations
}

// --- access and counts ---------------------------------------------------------------------

ZQRC Process::checkUserAccess(int& accessFlag) {
    return qmd::userInOwnersGroups("Process_TO_SG", id, kProcessModule, "Process::checkUserAccess",
                                   accessFlag);
}

int Process::getDRCount(ZQRC& rc) { return tableRel.entries(rc); }
