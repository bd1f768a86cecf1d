// The program instance: what its definition answers for it, the program
// name to start, and its checks.
#include "UDPInstance.h"

#include "AgentSite.h"
#include "BusinessView.h"
#include "ProgType.h"
#include "UDPGrouping.h"
#include "qmdfailure.h"
#include "udpinstancemodule.h"

using udpinstance::kClass;
using udpinstance::kModule;

namespace {

// The 3104 tokens: the class with a blank before it.
constexpr const char* kBlankClass = " UDPInstance";
// Built-in programs of an agent site of operating system 4 live in this library.
constexpr const char16_t* kBuiltInLibrary = u"QRZT/";

}  // namespace

UDPInstance::UDPInstance() : UDPInstance(NoType) {}

UDPInstance::UDPInstance(objectType kind) : UDPBaseFunc(kind, "AGRDesc") {
    callText.setName("UDPcall");
    callText.setOwner(this);
}

UDPInstance::~UDPInstance() = default;

ZQRC UDPInstance::needsKind(const char* method, const char* operation) const {
    return qmd::failure(qmd::kInvalidKind, kModule, method, {kClass, operation});
}

ProgFunc* UDPInstance::getProgFunc(ZQRC& rc) {
    if (!definitionRel) {
        rc = needsKind("UDPInstance::getProgFunc", "getProgFunc");
        return nullptr;
    }
    if (run && run->definition) {
        rc = ZQRC();
        return *run->definition;
    }
    ProgFunc* progFunc = definitionRel->getFirst(rc);
    if (run && rc == 0) run->definition = progFunc;
    return progFunc;
}

BusinessView* UDPInstance::getBusinessView(ZQRC& rc) {
    if (!stepRel) {
        rc = needsKind("UDPInstance::getBusinessView", "getBusinessView");
        return nullptr;
    }
    if (run && run->step) {
        rc = ZQRC();
        return *run->step;
    }
    BusinessView* step = stepRel->getFirst(rc);
    if (run && rc == 0) run->step = step;
    return step;
}

AgentSite* UDPInstance::siteOf(BusinessView& step, ZQRC& rc) {
    const bool own = run && run->step && *run->step == &step;
    if (own && run->site) {
        rc = ZQRC();
        return *run->site;
    }
    AgentSite* site = step.getAgentSite(rc);
    if (own && rc == 0) run->site = site;
    return site;
}

ProgFunc* UDPInstance::definition(ZQRC& rc, const char* method) {
    if (valid == 0) {
        rc = qmd::failure(qmd::kNotStored, kModule, method, {kBlankClass, name});
        return nullptr;
    }
    ProgFunc* progFunc = getProgFunc(rc);
    if (!progFunc && rc == 0) rc = qmd::failure(qmd::kNoDefinitionReached, kModule, method);
    return rc == 0 ? progFunc : nullptr;
}

void UDPInstance::keepTypeOfRun() {
    if (!run || run->kind) return;
    ZQRC rc;
    ProgFunc* progFunc = definition(rc, "UDPInstance::keepTypeOfRun");
    ProgType* type = progFunc ? progFunc->getProgTypeObj(rc) : nullptr;
    if (rc != 0 || !type) return;  // the definition's own answers give the failure
    run->delimiter = type->getDelimiter();
    run->kind = static_cast<ProgramType>(type->getProgNum());
}

ZQSTRING UDPInstance::getDelimiter(ZQRC& rc) {
    keepTypeOfRun();
    if (run && run->delimiter) {
        rc = ZQRC();
        return *run->delimiter;
    }
    ProgFunc* progFunc = definition(rc, "UDPInstance::getDelimiter");
    return progFunc ? progFunc->getDelimiter(rc) : ZQSTRING();
}

ProgramType UDPInstance::getProgType(ZQRC& rc) {
    keepTypeOfRun();
    if (run && run->kind) {
        rc = ZQRC();
        return *run->kind;
    }
    ProgFunc* progFunc = definition(rc, "UDPInstance::getProgType");
    return progFunc ? progFunc->getProgType(rc) : PROG_NOTSET;
}

ProgramType UDPInstance::sync_getProgType(ZQRC& rc) {
    const ProgramType kind =
        sync("UDPInstance::sync_getProgType", rc, [&] { return getProgType(rc); });
    // A failed acquire gives the empty value, which is no kind at all.
    return rc != 0 && kind == PROG_DLL ? PROG_NOTSET : kind;
}

UDPGrouping* UDPInstance::getUDPGrouping(ZQRC& rc) {
    ProgFunc* progFunc = definition(rc, "UDPInstance::getUDPGrouping");
    return progFunc ? progFunc->getUDPGrouping(rc) : nullptr;
}

ProgType* UDPInstance::getProgTypeObj(ZQRC& rc) {
    ProgFunc* progFunc = definition(rc, "UDPInstance::getProgTypeObj");
    return progFunc ? progFunc->getProgTypeObj(rc) : nullptr;
}

ZQSTRING UDPInstance::getProgramName() {
    ZQRC rc;
    BusinessView* step = getBusinessView(rc);
    AgentSite* site = step && rc == 0 ? step->getAgentSite(rc) : nullptr;
    if (rc != 0 || !step) return ZQSTRING();
    if (!site || site->getSiteOS() != OS_TRULIND) return programName;
    ZQRC kindRc;
    if (getProgType(kindRc) == kStoredProcedureKind) return programName;
    ZQSTRING call = "CALL PGM(";
    if (JQZDefined != 0 && !programName.contains(kBuiltInLibrary)) call += kBuiltInLibrary;
    return call + programName + ")";
}

ZQRC UDPInstance::validate() {
    constexpr const char* kMethod = "UDPInstance::validate";
    if (valid == 0) return qmd::failure(qmd::kNotStored, kModule, kMethod, {kBlankClass, name});
    ZQRC rc;
    ProgFunc* progFunc = getProgFunc(rc);
    if (rc != 0) return rc;
    if (!progFunc) return qmd::failure(qmd::kNoDefinitionReached, kModule, kMethod, {name});
    return progFunc->validateRelationships();
}

ZQRC UDPInstance::validateRelationships() {
    constexpr const char* kMethod = "UDPInstance::validateRelationships";
    if (!stepRel || !definitionRel) return needsKind(kMethod, "validateRelationships");
    ZQRC rc;
    const int steps = stepRel->entries(rc);
    if (rc != 0) return rc;
    if (steps == 0) return qmd::failure(qmd::kInstanceNoStep, kModule, kMethod, {name});
    const int definitions = definitionRel->entries(rc);
    if (rc != 0) return rc;
    if (definitions == 0) return qmd::failure(qmd::kInstanceNoDefinition, kModule, kMethod, {name});
    return checkParmOrder(kModule, kMethod);
}
