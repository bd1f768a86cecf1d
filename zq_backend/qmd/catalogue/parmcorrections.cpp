#include "parmcorrections.h"

#include "AggreFunc.h"
#include "BusinessView.h"
#include "DIRBase.h"
#include "ProgParm.h"
#include "UDPInstance.h"
#include "outputtablesearch.h"

namespace qmd {
namespace {

// "&STMT" as an earlier release stored it, bare or in double quotes.
bool holdsStatementToken(const ZQSTRING& data) {
    return data == ZQSTRING("&STMT") || data == ZQSTRING("\"&STMT\"");
}

bool holds(const ParmCorrection& fix, ProgParm& parm) {
    if (fix.order != 0 && parm.getOrderNo() != fix.order) return false;
    if (fix.type) return parm.getParmDataType() != *fix.type;
    if (fix.name.isSet()) return parm.getName() != textOf(fix.name);
    const ZQSTRING data = parm.getParmData();
    if (fix.quotesStatement) return holdsStatementToken(data);
    return fix.when ? data == ZQSTRING(fix.when) : data != ZQSTRING(fix.to);
}

// The quoted SELECT statement of the instance's step into data; false with
// rc 0 when the instance belongs to no step.
bool quotedStatementOf(AggreFunc& instance, ZQSTRING& data, ZQRC& rc) {
    BusinessView* step = instance.getBusinessView(rc);
    if (rc != 0 || !step) return false;
    const ZQSTRING statement = step->getSelectStmt(rc);
    if (rc != 0) return false;
    data = UDPInstance::quotedSTMT(statement);
    return true;
}

// Sets the correction's value; false with rc 0 when there is none to set.
bool setValue(const ParmCorrection& fix, ProgParm& parm, AggreFunc* instance, ZQRC& rc) {
    if (fix.type) {
        rc = parm.setParmDataType(*fix.type);
        return rc == 0;
    }
    if (fix.name.isSet()) {
        const ZQSTRING name = textOf(fix.name);
        rc = parm.setName(name);
        if (rc == 0 && !fix.keepsDescription) rc = parm.setShortDescription(name);
        return rc == 0;
    }
    if (fix.quotesStatement) {
        ZQSTRING data;
        if (!instance || !quotedStatementOf(*instance, data, rc)) return false;
        rc = parm.setParmData(data);
        return rc == 0;
    }
    if (fix.linksOutputTable && instance) {
        if (rc = linkOutputTable(*instance, parm.getParmData()); rc != 0) return false;
    }
    rc = parm.setParmData(ZQSTRING(fix.to));
    return rc == 0;
}

// instance: the owner when it is a step program instance, else null.
ZQRC correct(ProgParm& parm, std::span<const ParmCorrection> fixes, AggreFunc* instance) {
    for (const ParmCorrection& fix : fixes) {
        if (!holds(fix, parm)) continue;
        ZQRC rc;
        if (setValue(fix, parm, instance, rc)) rc = parm.update();
        if (rc != 0) return rc;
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
    if (!definitionFixes.empty()) {
        if (ZQRC rc = correctAll(definition, definitionFixes, nullptr); rc != 0) return rc;
    }
    if (instanceFixes.empty()) return ZQRC();
    AggreFunc instance;
    DIRId id = definition.getDIRId();
    ZQRC rc = instance.listFirstByProgFunc(id);
    for (; rc == 0; rc = instance.listNext())
        if (rc = correctAll(instance, instanceFixes, &instance); rc != 0) return rc;
    return DIRBase::isNotFound(rc) ? ZQRC() : rc;
}

}  // namespace qmd
