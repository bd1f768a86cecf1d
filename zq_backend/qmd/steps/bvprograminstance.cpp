// The program instance that turns a step into a program step, and back
// into an SQL step.
#include "AggreFunc.h"
#include "BusinessView.h"
#include "ProgFunc.h"
#include "UDPGrouping.h"
#include "ZQConfiguration.h"

namespace {

// The population types of the steps of the built-in programs that are put
// into Production by themselves, and of an SQL step.
constexpr std::int32_t kNotesStep = 12;
constexpr std::int32_t kPublicationStep = 13;
constexpr std::int32_t kSqlStep = 8;

constexpr const char* kNotesProgram = "zqpnotes";
constexpr const char* kPublicationPrograms[] = {"BXWNXOLU", "BXWNXZQU", "BXWNXZQD"};

// The population type that a built-in program's name fixes, or 0. Names
// compare exactly: letter case counts and a longer name is another program.
std::int32_t builtInPopulation(const ZQSTRING& program) {
    if (program == ZQSTRING(kNotesProgram)) return kNotesStep;
    for (const char* publication : kPublicationPrograms)
        if (program == ZQSTRING(publication)) return kPublicationStep;
    return 0;
}

}  // namespace

ZQRC BusinessView::createBVAggreFunc(AggreFunc* newAggreFunc, ProgFunc* progFunc) {
    constexpr const char* kMethod = "BusinessView::createBVAggreFunc";
    const void* both = newAggreFunc && progFunc ? newAggreFunc : nullptr;
    if (ZQRC rc = checkLink(both, {kMethod, "createBVAggreFunc"}); rc != 0) return rc;
    DIRId stepId = id;
    ZQRC rc = newAggreFunc->create(progFunc, stepId, 1);
    if (rc == 0) rc = rel->aggreFunc.addDB(newAggreFunc, 0);
    ProgFunc* definition = rc == 0 ? newAggreFunc->getProgFunc(rc) : nullptr;
    if (definition) {
        row.progFuncId = definition->getDIRId().toString();
        // A definition outside any group leaves the type and EUIJoinXY as they were.
        if (UDPGrouping* group = definition->getUDPGrouping(rc); group && rc == 0) {
            row.populationType = group->getGroupType();
            row.stepSubType = newAggreFunc->getName();
        }
    }
    if (rc == 0) {
        if (const std::int32_t builtIn = builtInPopulation(newAggreFunc->getProgramName())) {
            // Straight into Production, past the status setter.
            row.status = Production;
            row.populationType = builtIn;
            row.stepSubType = ZQSTRING();
        }
        rc = update();
    }
    if (rc != 0) rc.AddComment(kMethod);
    return rc;
}

ZQRC BusinessView::destroyAggreFunc(AggreFunc* oldAggreFunc) {
    // The codes carry the name the member had once.
    constexpr const char* kMethod = "BusinessView::destroyBVAggreFunc";
    if (ZQRC rc = checkLink(oldAggreFunc, {kMethod, "destroyAggreFunc", true}); rc != 0) return rc;
    DIRId instanceId = oldAggreFunc->getDIRId();
    if (ZQRC rc = AggreFunc::destroyId(instanceId, 1); rc != 0) return rc;
    // The instance is gone: a failure to forget its link, or to read the
    // configured text, does not keep the step a program step.
    (void)rel->aggreFunc.destroyDB(oldAggreFunc);
    row.progFuncId = DIRId().toString();
    row.populationType = kSqlStep;
    ZQRC unread;
    row.stepSubType = ZQConfiguration::getValueString(COMP_QMD, "GENERIC_SQL", unread);
    return update();
}

int BusinessView::hasUDP(ZQRC& rc) { return rel->aggreFunc.entries(rc) > 0 ? 1 : 0; }
