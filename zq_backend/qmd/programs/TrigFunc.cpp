// The triggered program: deletion, loading, its lists and its step lists.
#include "TrigFunc.h"

#include "BusinessView.h"
#include "controlsql.h"
#include "qmdfailure.h"

namespace {

const bool registered = DIRBase::registerKind<TrigFunc>(DIRBase::TrigFuncType);

constexpr const char* kModule = "QMDPTRIG";
constexpr const char* kDefinitionRelation = "UDP_TO_TrigFuncs";

}  // namespace

TrigFunc::TrigFunc() : UDPInstance(TrigFuncType) {
    (void)registered;
    stepRel = &stepRelation;
    definitionRel = &definitionRelation;
    ++instCounter[type];
}

TrigFunc::~TrigFunc() { --instCounter[type]; }

ZQRC TrigFunc::destroyId(DIRId& ID, bool destroyRel) {
    constexpr const char* kMethod = "TrigFunc::destroyId";
    if (!destroyRel) return destroyProgram(ID, nullptr, kMethod);
    TrigFunc loaded;
    if (ZQRC rc = loaded.retrieveId(ID); rc != 0) return rc.AddComment(kMethod);
    return destroyProgram(ID, &loaded, kMethod);
}

ZQRC TrigFunc::retrieveId(DIRId& TrigFuncID) {
    return UDPInstance::retrieveId(TrigFuncID, kDefinitionRelation);
}

ZQRC TrigFunc::listFirstByProgFunc(DIRId& refProgId) {
    return UDPInstance::listFirstByProgFunc(refProgId, kDefinitionRelation);
}

ZQRC TrigFunc::listFirst() {
    ZQSTRING rel;
    ZQRC rc = qmd::controlTable(qmd::controlConnection(), "relationship", rel);
    if (rc != 0) return rc;
    // Joined with the definition, so that every row carries its
    // definition's id where retrieveId puts it.
    return openInstances(" where agg.uniquekey LIKE '%TrigFunc' and prog.rztid in (select "
                         "target_rztid from " + rel + " where relation_name = '" +
                             kDefinitionRelation + "' and source_rztid = agg.rztid)",
                         {}, kModule, "TrigFunc::listFirst", "UDPInstance");
}

ZQRC TrigFunc::listNext() { return nextInstance(kModule, "TrigFunc::listNext"); }

ZQRC TrigFunc::changeStepList(RelationCollection<BusinessView>& stepList, BusinessView* bv,
                              bool add, const char* method) {
    if (valid == 0 || !bv) return qmd::failure(qmd::kNotStored, kModule, method);
    ZQRC rc;
    BusinessView* owner = getBusinessView(rc);
    if (rc != 0) return rc.AddComment(method);
    if (!owner) return qmd::failure(qmd::kNotStored, kModule, method);
    if (add) return stepList.addDB(bv, 0);
    // A step in production runs with the lists it has.
    if (owner->getStatus() == BusinessView::Production)
        return qmd::failure(qmd::kStepInProduction, kModule, method);
    return stepList.destroyDB(bv);
}

ZQRC TrigFunc::addTriggeredBV(BusinessView* bv) {
    return changeStepList(successList, bv, true, "TrigFunc::addTriggeredBV");
}

ZQRC TrigFunc::removeTriggeredBV(BusinessView* bv) {
    return changeStepList(successList, bv, false, "TrigFunc::removeTriggeredBV");
}

ZQRC TrigFunc::addTriggeredBVFail(BusinessView* bv) {
    return changeStepList(failureList, bv, true, "TrigFunc::addTriggeredBVFail");
}

ZQRC TrigFunc::removeTriggeredBVFail(BusinessView* bv) {
    return changeStepList(failureList, bv, false, "TrigFunc::removeTriggeredBVFail");
}
