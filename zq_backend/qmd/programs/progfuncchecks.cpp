// The program definition: storing, deleting, the in-use rule and the
// check of its relations.
#include "ProgFunc.h"
#include "progfuncmodule.h"
#include "qmdfailure.h"

using progfunc::kModule;

ZQRC ProgFunc::create(bool /*isNew*/) {
    uniqueKey = "ProgFunc";
    // A definition always gets a new id: one taken is retried by the insert.
    return UDPBaseFunc::create(1);
}

ZQRC ProgFunc::destroyId(DIRId& ID, bool destroyRel) {
    constexpr const char* kMethod = "ProgFunc::destroyId";
    if (!destroyRel) return destroyProgram(ID, nullptr, kMethod);
    ProgFunc loaded;
    ZQRC rc = loaded.retrieveId(ID);
    if (rc == 0) rc = loaded.isInUse();
    if (rc != 0) return rc.AddComment(kMethod);
    return destroyProgram(ID, &loaded, kMethod);
}

ZQRC ProgFunc::isInUse() {
    constexpr const char* kMethod = "ProgFunc::isInUse";
    if (valid == 0) return qmd::failure(qmd::kNotStored, kModule, kMethod);
    ZQRC rc;
    const int stepPrograms = aggreFuncRel.entries(rc);
    if (rc != 0) return rc;
    if (stepPrograms > 0) return qmd::failure(qmd::kDefinitionHasStepPrograms, kModule, kMethod);
    const int triggered = trigFuncRel.entries(rc);
    if (rc != 0) return rc;
    if (triggered > 0) return qmd::failure(qmd::kDefinitionHasTrigPrograms, kModule, kMethod);
    return rc;
}

ZQRC ProgFunc::validateRelationships() {
    constexpr const char* kMethod = "ProgFunc::validateRelationships";
    if (programName.empty()) return qmd::failure(qmd::kNoProgramName, kModule, kMethod);
    ZQRC rc;
    if (!getProgTypeObj(rc)) {
        if (rc != 0) return rc;
        return qmd::failure(qmd::kNoProgramType, kModule, kMethod, {name});
    }
    const ProgramType kind = getProgType(rc);
    if (rc != 0) return rc;
    if (kind == PROG_DLL && (funcName.empty() || funcName == ZQSTRING(" ")))
        return qmd::failure(qmd::kNoFunctionName, kModule, kMethod, {name});
    if (rc = checkParmOrder(kModule, kMethod); rc != 0) return rc;
    const int sources = sourceRel.entries(rc);
    if (rc != 0) return rc;
    // Only a stored procedure reads sources of its own.
    if (sources > 0 && kind != kStoredProcedureKind)
        return qmd::failure(qmd::kSourcesNotStoredProc, kModule, kMethod, {name});
    return rc;
}
