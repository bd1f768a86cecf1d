/*
 * Walks the stored parameters of a definition, then those of its instances, and runs the given
 * corrections over them in order. A correction whose test holds changes the parameter and updates
 * it before the next one is tested.
 */
#include "parmcorrections.h"

#include "AggreFunc.h"
#include "DIRBase.h"
#include "ProgParm.h"
#include "outputtablesearch.h"

namespace qmd {
namespace {

bool holds(const ParmCorrection& fix, ProgParm& parm) {
    if (fix.order != 0 && parm.getOrderNo() != fix.order) return false;
    const ZQSTRING data = parm.getParmData();
    // Without a when, data that already equals the new value fails the test, so a repeated run
    // writes nothing: order 2 holding &TTBN is skipped by kTargetTableToken.
    return fix.when ? data == ZQSTRING(fix.when) : data != ZQSTRING(fix.to);
}

// instance: the owner when it is a step program instance, else null.
ZQRC correct(ProgParm& parm, std::span<const ParmCorrection> fixes, AggreFunc* instance) {
    for (const ParmCorrection& fix : fixes) {
        if (!holds(fix, parm)) continue;
        if (fix.linksOutputTable && instance) {
            // Must come before setParmData, which replaces the table name that the search needs.
            if (ZQRC rc = linkOutputTable(*instance, parm.getParmData()); rc != 0) return rc;
        }
        if (ZQRC rc = parm.setParmData(ZQSTRING(fix.to)); rc != 0) return rc;
        if (ZQRC rc = parm.update(); rc != 0) return rc;
    }
    return ZQRC();
}

ZQRC correctAll(UDPBaseFunc& owner, std::span<const ParmCorrection> fixes, AggreFunc* instance) {
    ProgParm parm;
    ZQRC rc = parm.listFirstByRef(&owner);
    for (; rc == 0; rc = parm.listNext())
        if (rc = correct(parm, fixes, instance); rc != 0) return rc;
    return DIRBase::isNotFound(rc) ? ZQRC() : rc;
}

}  // namespace

ZQRC repairParameters(ProgFunc& definition, std::span<const ParmCorrection> definitionFixes,
                      std::span<const ParmCorrection> instanceFixes) {
    // The null instance keeps corrections that link an output table from linking anything for the
    // definition itself.
    if (ZQRC rc = correctAll(definition, definitionFixes, nullptr); rc != 0) return rc;
    AggreFunc instance;
    DIRId id = definition.getDIRId();
    ZQRC rc = instance.listFirstByProgFunc(id);
    for (; rc == 0; rc = instance.listNext())
        if (rc = correctAll(instance, instanceFixes, &instance); rc != 0) return rc;
    return DIRBase::isNotFound(rc) ? ZQRC() : rc;
}

}  // namespace qmd
