// Program instances whose number of parameters no longer matches their
// user-defined definition get a definition of their own, one per
// definition and parameter count: named after the instance and its id,
// with the instance's parameters and the old definition's agent sites,
// group and type. Each program step then names its instance's definition.
#include <vector>

#include "AgentSite.h"
#include "AggreFunc.h"
#include "ProgFunc.h"
#include "UDPGrouping.h"
#include "controlsql.h"
#include "migrationnames.h"
#include "releasesix.h"
#include "releasesixparts.h"

namespace {

// One definition made: from which definition, for how many parameters.
struct MadeDefinition {
    DIRId from;
    std::size_t parms = 0;
    DIRId made;
};

ZQRC repoint(qmd::MigrationSteps& steps, AggreFunc& instance, const DIRId& definition) {
    DIRId instanceId = instance.getDIRId();
    const std::string made = definition.getValue(), id = instanceId.getValue();
    steps.run("UPDATE {relationship} SET target_rztid = ? WHERE relation_name = 'UDP_TO_AggreFuncs'"
              " AND source_rztid = ?",
              [&](ZQOdbcCursor& cursor) {
                  ZQRC rc = qmd::bindChars(cursor, 1, made.c_str(), DIRId::kLength);
                  return rc == 0 ? qmd::bindChars(cursor, 2, id.c_str(), DIRId::kLength) : rc;
              });
    return steps.result();
}

// The old definition's agent sites, group and type.
ZQRC copyRelations(ProgFunc& from, ProgFunc& to) {
    ZQRC rc;
    for (AgentSite* site = from.getAgentSiteList()->getFirst(rc); rc == 0 && site;
         site = from.getAgentSiteList()->getNext(rc))
        if (ZQRC added = to.insertAgentSite(site); added != 0) return added;
    if (rc != 0) return rc;
    if (UDPGrouping* group = from.getUDPGrouping(rc); rc == 0 && group) rc = to.setUDPGrouping(group);
    if (rc != 0) return rc;
    if (ProgType* type = from.getProgTypeObj(rc); rc == 0 && type) rc = to.setProgTypeObj(type);
    return rc;
}

// The id as the name shows it: without the blanks that pad a short id.
std::string shownId(const DIRId& id) {
    std::string text = id.getValue();
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

ZQRC defineOwn(AggreFunc& instance, ProgFunc& from, ZQLIST<ProgParm*>* parms, ProgFunc& made) {
    ZQRC rc = made.setName(qmd::fitName(instance.getName(), " TKL " + shownId(instance.getDIRId())));
    if (rc == 0) rc = made.setShortDescription(instance.getShortDescription());
    if (rc == 0) rc = made.setProgramName(instance.getProgramName());
    if (rc == 0) rc = made.setContact("");
    if (rc == 0) rc = made.setJQZDefined(0);
    if (rc == 0) rc = made.create(true);
    if (rc == 0) rc = copyRelations(from, made);
    if (rc == 0) rc = made.setProgParmList(parms);
    return rc;
}

ZQRC convertInstance(qmd::MigrationSteps& steps, AggreFunc& instance, std::vector<MadeDefinition>& made) {
    ZQRC rc;
    ZQLIST<ProgParm*>* parms = instance.getProgParmList(rc);
    ProgFunc* definition = rc == 0 ? instance.getProgFunc(rc) : nullptr;
    if (rc != 0) return rc;
    if (!definition) return ZQRC();
    const std::size_t count = parms ? parms->entries() : 0;
    const DIRId from = definition->getDIRId();
    for (auto it = made.rbegin(); it != made.rend(); ++it)
        if (it->from == from && it->parms == count) return repoint(steps, instance, it->made);
    ProgFunc own;
    if (rc = defineOwn(instance, *definition, parms, own); rc != 0) return rc;
    made.push_back({.from = from, .parms = count, .made = own.getDIRId()});
    return repoint(steps, instance, own.getDIRId());
}

}  // namespace

namespace qmd {

void linkStepsToDefinitions(MigrationSteps& steps) {
    const std::string definitionOfStep =
        "SELECT MIN(f.rztid) FROM {relationship} a, {relationship} u, {progfunc2} f WHERE a.relation_name ="
        " 'BV_TO_AggregFunc' AND a.source_rztid = {businessview}.rztid AND u.relation_name = 'UDP_TO_AggreFuncs'"
        " AND u.source_rztid = a.target_rztid AND f.rztid = u.target_rztid";
    steps.run("UPDATE {businessview} SET ProgFuncid = (" + definitionOfStep + ") WHERE (" + definitionOfStep +
                  ") IS NOT NULL",
              {kMigrationWholeTable});
}

}  // namespace qmd

ZQRC migrateAggreFuncs(ZQOdbcConnect* connection, const ZQSTRING& prefix) {
    qmd::MigrationSteps steps(*connection, prefix);
    std::vector<MadeDefinition> made;
    AggreFunc instance;
    if (ZQRC rc = qmd::eachListed(instance, instance.listFirstNotMatchProgFunc(),
                                  [&](AggreFunc& a) { return convertInstance(steps, a, made); });
        rc != 0)
        return rc;
    qmd::linkStepsToDefinitions(steps);
    return steps.result();
}
