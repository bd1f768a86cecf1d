// The step program: deletion, loading and its lists.
#include "AggreFunc.h"

#include "controlsql.h"
#include "qmdfailure.h"

namespace {

const bool registered = DIRBase::registerKind<AggreFunc>(DIRBase::AggreFuncType);

constexpr const char* kModule = "QMDPAGFN";
constexpr const char* kDefinitionRelation = "UDP_TO_AggreFuncs";

}  // namespace

AggreFunc::AggreFunc() : UDPInstance(AggreFuncType) {
    (void)registered;
    stepRel = &stepRelation;
    definitionRel = &definitionRelation;
    ++instCounter[type];
}

AggreFunc::~AggreFunc() { --instCounter[type]; }

ZQRC AggreFunc::destroyId(DIRId& ID, int destroyRel) {
    constexpr const char* kMethod = "AggreFunc::destroyId";
    if (!destroyRel) return destroyProgram(ID, nullptr, kMethod);
    AggreFunc loaded;
    if (ZQRC rc = loaded.retrieveId(ID); rc != 0) return rc.AddComment(kMethod);
    return destroyProgram(ID, &loaded, kMethod);
}

ZQRC AggreFunc::retrieveId(DIRId& ID) { return UDPInstance::retrieveId(ID, kDefinitionRelation); }

ZQRC AggreFunc::listFirstByProgFunc(DIRId& refProgId) {
    return UDPInstance::listFirstByProgFunc(refProgId, kDefinitionRelation);
}

ZQRC AggreFunc::listFirstNotMatchProgFunc() {
    constexpr const char* kMethod = "AggreFunc::listFirstNotMatchProgFunc";
    ZQOdbcConnect& c = qmd::controlConnection();
    ZQSTRING parms, rel;
    ZQRC rc = qmd::controlTable(c, "progparm", parms);
    if (rc == 0) rc = qmd::controlTable(c, "relationship", rel);
    if (rc != 0) return rc;
    // The parameters of the step program agg, and those of its definition prog.
    const ZQSTRING own = "(select count(*) from " + parms +
                         " where rztid in (select target_rztid from " + rel +
                         " where relation_name ='ProgParm_TOAggreFunc' and source_rztid=agg.rztid))";
    const ZQSTRING definitions =
        "(select count(*) from " + parms + " where rztid in (select target_rztid from " + rel +
        " where relation_name ='ProgParm_TO_ProgFunc' and source_rztid in (select target_rztid "
        "from " + rel + " where relation_name='" + kDefinitionRelation +
        "' and source_rztid = agg.rztid  and target_rztid=prog.rztid)))";
    return openInstances(" where prog.jqzdefined =0 and agg.uniquekey <> 'ProgFunc' and " + own +
                             "<> " + definitions + " and prog.rztid in (select target_rztid from " +
                             rel + " where relation_name='" + kDefinitionRelation +
                             "' and source_rztid=agg.rztid)",
                         {}, kModule, kMethod, "AggreFunc");
}

ZQRC AggreFunc::listNext() { return nextInstance(kModule, "AggreFunc::listNext"); }
