// The checks that open every link member of a step written one relation
// row at a time, and the builder of their return codes.
#include "BusinessView.h"
#include "bvmodule.h"
#include "failure.h"
#include "qmdfailure.h"

ZQRC BusinessView::setRetCode(ZQRC rcval, int errcode, int seccode, const ZQSTRING& mthdname,
                              const ZQSTRING& sysmsg) const {
    FailureTokens tokens;
    for (int i = 0; i < ZQRC::kTokens; ++i) tokens[i] = rcval.token(i);
    fillFailure(rcval, {.code = errcode,
                        .secondary = seccode,
                        .domain = ZQRC::WhsQMD,
                        .method = mthdname,
                        .origin = moduleOrigin(kBVModule),
                        .tokens = tokens});
    rcval.SetSystemMessage(sysmsg);
    return rcval;
}

ZQRC BusinessView::checkLink(const void* object, const LinkGate& gate) const {
    ZQRC rc;
    if (!valid) {
        rc.SetZQMessage(kBVClass, name);
        return setRetCode(rc, qmd::kNotStored, 0, gate.method, ZQSTRING());
    }
    if (!object) {
        rc.SetZQMessage(kBVClass, gate.shortName);
        return setRetCode(rc, qmd::kNullObject, 0, gate.method, ZQSTRING());
    }
    if (gate.changeable && row.status != Development && row.status != Test)
        return setRetCode(rc, qmd::kStepInProduction, 0, gate.method, ZQSTRING());
    return rc;
}

ZQRC BusinessView::addLink(RelationCollectionBase& links, DIRBase* object, const LinkGate& gate,
                           bool withinProcess) {
    if (ZQRC rc = checkLink(object, gate); rc != 0) return rc;
    if (withinProcess) {
        if (ZQRC rc = checkProcessTable(object->getDIRId(), gate.shortName); rc != 0) return rc;
    }
    return links.addDB(object, 0);
}

ZQRC BusinessView::removeLink(RelationCollectionBase& links, DIRBase* object, const LinkGate& gate) {
    if (ZQRC rc = checkLink(object, gate); rc != 0) return rc;
    return links.destroyDB(object);
}
