// The checks that open every link member of a step written one relation
// row at a time.
#include "BusinessView.h"
#include "bvmodule.h"
#include "qmdfailure.h"

// The first failing check decides the code returned: an unstored step is reported before a null
// object, and both before the status.
ZQRC BusinessView::checkLink(const void* object, const LinkGate& gate) const {
    ZQRC rc;
    if (!valid) {
        rc.SetZQMessage(kBVClass, name);
        return qmd::retCode(rc, qmd::kNotStored, 0, kBVModule, gate.method, ZQSTRING());
    }
    if (!object) {
        rc.SetZQMessage(kBVClass, gate.shortName);
        return qmd::retCode(rc, qmd::kNullObject, 0, kBVModule, gate.method, ZQSTRING());
    }
    // Without the changeable flag the status is not looked at; with it, a step passes in
    // Development or Test and is refused in any other status.
    if (gate.changeable && row.status != Development && row.status != Test)
        return qmd::retCode(rc, qmd::kStepInProduction, 0, kBVModule, gate.method, ZQSTRING());
    return rc;
}

ZQRC BusinessView::addLink(RelationCollectionBase& links, DIRBase* object, const LinkGate& gate,
                           bool withinProcess) {
    if (ZQRC rc = checkLink(object, gate); rc != 0) return rc;
    // Has to follow checkLink, which turns a null object away before getDIRId is called on it.
    if (withinProcess) {
        if (ZQRC rc = checkProcessTable(object->getDIRId(), gate.shortName); rc != 0) return rc;
    }
    return links.addDB(object, 0);
}

// Shares addLink's gate, but removal has no process-table check.
ZQRC BusinessView::removeLink(RelationCollectionBase& links, DIRBase* object, const LinkGate& gate) {
    if (ZQRC rc = checkLink(object, gate); rc != 0) return rc;
    return links.destroyDB(object);
}
