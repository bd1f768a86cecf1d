// Lists of steps by conditions that the migration of the control database,
// the highest state of a table's writers and the administration GUI ask
// for: steps in no process, steps whose program takes their statement,
// pre-cascades, steps in several subjects, a table's writers, steps with a
// generated SELECT, the two kinds of SQL step and an agent site's steps.
#include "AgentSite.h"
#include "BusinessView.h"
#include "DataResource.h"
#include "ZQConfiguration.h"
#include "bvmodule.h"
#include "qmdfailure.h"

namespace {

ZQSTRING relationship() { return ZQConfiguration::getPrefix() + ".RELATIONSHIP"; }

// The steps that run a program (the sources of their BV_TO_AggregFunc rows).
ZQSTRING runningAProgram() {
    return "(select source_rztid from " + relationship() + " WHERE relation_name = 'BV_TO_AggregFunc')";
}

}  // namespace

ZQRC BusinessView::listFirstNOProcess() {
    return openList({.method = "BusinessView::listFirstNOProcess",
                     .signature = "BusinessView::listFirstNOProcess()",
                     .where = " WHERE rztid NOT in (select target_rztid from " + relationship() +
                              " WHERE relation_name = 'Process_TO_BV')"});
}

ZQRC BusinessView::listFirstUDPSelect() {
    // A step of a user-defined program group (11) whose program instance
    // has a parameter holding exactly the statement token.
    const ZQSTRING prefix = ZQConfiguration::getPrefix();
    return openList({.method = "BusinessView::listFirstUDPSelect",
                     .signature = "BusinessView::listFirstUDPSelect()",
                     .where = " WHERE populationType=11 and rztid in (select source_rztid from " + relationship() +
                              " WHERE relation_name = 'BV_TO_AggregFunc' and target_rztid in (select source_rztid "
                              "from " +
                              prefix +
                              ".relationship where relation_name='ProgParm_TOAggreFunc' and target_rztid in "
                              "(select rztid from " +
                              prefix + ".progparm where parmdatalong = '&STMT')))"});
}

ZQRC BusinessView::listFirstBVsHavingPreCascades() {
    return openList({.method = "BusinessView::listFirstBVsHavingPreCascades",
                     .signature = "BusinessView::listFirstBVsHavingPreCascades()",
                     .where = " WHERE rztid in (select source_rztid from " + relationship() +
                              " WHERE  relation_name = 'BV_PRECASCADE_TO_BV')"});
}

ZQRC BusinessView::listFirstByPreCascade(BusinessView* parentBV) {
    constexpr const char* kMethod = "BusinessView::listFirstByPreCascade";
    if (!parentBV) return qmd::failure(qmd::kNoDefinitionToList, kBVModule, kMethod);
    return openList({.method = kMethod,
                     .signature = "BusinessView::listFirstByPreCascade(BusinessView * parentBV)",
                     .where = " WHERE rztid in (select target_rztid from " + relationship() +
                              " WHERE source_rztid = ? and relation_name = 'BV_PRECASCADE_TO_BV')",
                     .ids = {parentBV->getDIRId()}});
}

ZQRC BusinessView::listFirstMultiple() {
    // Relation rows are counted, not subjects: two rows from one subject count twice.
    return openList({.method = "BusinessView::listFirstMultiple",
                     .signature = "BusinessView::listFirstMultiple()",
                     .where = " where rztid in (select target_rztid from " + ZQConfiguration::getPrefix() +
                              ".relationship where relation_name='COLL_TO_BV' group by target_rztid having "
                              "count(*) >1)"});
}

ZQRC BusinessView::listFirstByTargetUDP(DataResource* dr) {
    constexpr const char* kMethod = "BusinessView::listFirstByTargetUDP";
    if (!dr) return qmd::failure(qmd::kNoDefinitionToList, kBVModule, kMethod);
    // In the order of the state's text: Development, Production, Test.
    return openList({.method = kMethod,
                     .signature = "BusinessView::listFirstByTargetUDP(DataResource * dr)",
                     .where = " WHERE rztid in(select  source_rztid from " + ZQConfiguration::getPrefix() +
                              ".relationship where target_rztid = ? and (relation_name='BV_TO_Output_DR' or "
                              "relation_name='BV_TO_UDPManagedDR')) order by status",
                     .ids = {dr->getDIRId()}});
}

ZQRC BusinessView::listFirstNoSelect() {
    return openList({.method = "BusinessView::listFirstNoSelect",
                     .signature = "BusinessView::listFirstNoSelect()",
                     .where = " WHERE autogenselectstmt=1"});
}

// The two kinds of SQL step run no program; they differ in whether they
// name a program definition (an unset id, or the empty one, names none).
ZQRC BusinessView::listFirstSQLInsert() {
    return openList({.method = "BusinessView::listFirstSQLInsert",
                     .signature = "BusinessView::listFirstSQLInsert()",
                     .where = " WHERE rztid not in " + runningAProgram() +
                              " AND (progfuncid ='XXXXXXXXXX' or progfuncid = '0000000000') "});
}

ZQRC BusinessView::listFirstSQLUpdate() {
    return openList({.method = "BusinessView::listFirstSQLUpdate",
                     .signature = "BusinessView::listFirstSQLUpdate()",
                     .where = " WHERE rztid not in " + runningAProgram() +
                              " AND (progfuncid <> 'XXXXXXXXXX' AND progfuncid <> '0000000000') "});
}

ZQRC BusinessView::listFirstByAgentSiteExclude(AgentSite* as) {
    constexpr const char* kMethod = "BusinessView::listFirstByAgentSiteExclude";
    if (!as) return qmd::failure(qmd::kNoDefinitionToList, kBVModule, kMethod);
    // The agent site is the source of its BV_TO_AgentSite rows.
    return openList({.method = kMethod,
                     .signature = "BusinessView::listFirstByAgentSiteExclude(AgentSite * as)",
                     .where = " WHERE rztid in (select target_rztid from " + relationship() +
                              " WHERE source_rztid = ? and relation_name = 'BV_TO_AgentSite') and populationType "
                              "<> 12 and populationType <>13",
                     .ids = {as->getDIRId()}});
}
