// The program instance: making one from a definition, copying one, and
// replacing its parameters.
#include "Savepoint.h"
#include "UDPInstance.h"
#include "controlsql.h"
#include "qmdfailure.h"
#include "udpinstancemodule.h"

using udpinstance::kClass;
using udpinstance::kModule;

ZQRC UDPInstance::create(ProgFunc* progFunc, DIRId& bvId, int /*unused*/) {
    constexpr const char* kMethod = "UDPInstance::create";
    if (!progFunc || progFunc->isValid() == 0)
        return qmd::failure(qmd::kNullObject, kModule, kMethod, {kClass, "create"});
    if (!definitionRel) return needsKind(kMethod, "create");
    uniqueKey = bvId.toString() + (type == TrigFuncType ? "TrigFunc" : "AggreFunc");
    name = progFunc->getName();
    funcName = progFunc->getFuncName();
    contact = progFunc->getContact();
    programName = progFunc->getProgramName();
    userid = progFunc->getUserid();
    VBForm = progFunc->getVBForm();
    JQZDefined = progFunc->getJQZDefined();

    // All or nothing: an instance without its definition link or its
    // parameters would run the program with none.
    Savepoint unit(qmd::controlConnection());
    ZQRC rc = unit.start();
    if (rc == 0) rc = UDPBaseFunc::create(1);
    progFuncId = progFunc->getDIRId();
    if (rc != 0) return rc.AddComment(kMethod);
    rc = definitionRel->addDB(progFunc, 0);
    if (rc == 0) {
        ZQLIST<ProgParm*>* parms = progFunc->getProgParmList(rc);
        if (rc == 0 && parms->entries() != 0) rc = ProgParm().createProgParms(parms, this);
    }
    if (rc == 0) rc = callText.store();
    if (rc == 0) rc = unit.release();
    if (rc != 0) {
        // Rolled back: nothing of the instance is stored, and neither side
        // keeps the link in memory.
        valid = 0;
        (void)definitionRel->destroy(progFunc);
        return rc.AddComment("UDPInstance::createBVUDPInstance");
    }
    return rc;
}

ZQRC UDPInstance::copy(UDPInstance* source) {
    if (!source) return qmd::failure(qmd::kNoLinkToCopy, kModule, "UDPInstance::copy", {kClass});
    name = source->name;
    shortDescription = source->shortDescription;
    programName = source->programName;
    funcName = source->funcName;
    uniqueKey = source->uniqueKey;
    contact = source->contact;
    userid = source->userid;
    VBForm = source->VBForm;
    JQZDefined = source->JQZDefined;
    ZQRC rc;
    const ZQSTRING call = source->callText.getValue(rc);
    if (rc == 0) callText.setValue(call);
    return rc;
}

ZQRC UDPInstance::setProgParmList(ZQLIST<ProgParm*>* newList) {
    if (valid == 0)
        return qmd::failure(qmd::kNotStored, kModule, "UDPInstance::setProgParmList",
                            {" UDPInstance", name});
    return replaceParms(newList);
}
