// What every deep copy of a step shares (commonCopy): the new step stored
// under its new name with the source's links made anew; and the step's own
// create statement for the import program.
#include <memory>

#include "AggreFunc.h"
#include "AgentSite.h"
#include "Attribute.h"
#include "AttributeLink.h"
#include "BVSchedule.h"
#include "BusinessView.h"
#include "DataResource.h"
#include "ProgFunc.h"
#include "ProgParm.h"
#include "Savepoint.h"
#include "TrigFunc.h"
#include "controlsql.h"
#include "qmdtrace.h"

ZQSTRING BusinessView::getCreateStmtBVOnly(ZQRC& rc) {
    rc = ZQRC();
    if (getAutoGenCreateStmtBVOnly()) {
        // Generated afresh into the long text, in memory only; a failed
        // generation leaves the stored text to be returned.
        const ZQSTRING generated = genAutoCreateStmt(rc);
        if (rc == 0) createStmt.setValue(generated);
    }
    ZQRC read;
    const ZQSTRING text = createStmt.getValue(read);
    if (rc == 0) rc = read;
    return text;
}

namespace {

// Each object of the source's collection handed to link, in the
// collection's order; the first failure ends the walk.
template <class T, class Link>
ZQRC eachOf(RelationCollection<T>& collection, Link link) {
    ZQRC rc;
    for (T* object = collection.getFirst(rc); object && rc == 0; object = collection.getNext(rc))
        if (rc = link(object); rc != 0) return rc;
    return rc;
}

// A stored copy of the source's program instance made from the same
// definition (store), with the source instance's parameters.
template <class Instance, class Store>
ZQRC copyInstance(UDPInstance& source, Instance& copy, Store store) {
    ZQRC rc = copy.copy(&source);
    ProgFunc* definition = rc == 0 ? source.getProgFunc(rc) : nullptr;
    if (rc == 0) rc = store(definition);
    ZQLIST<ProgParm*>* parameters = rc == 0 ? source.getProgParmList(rc) : nullptr;
    if (rc == 0) rc = copy.setProgParmList(parameters);
    return rc;
}

}  // namespace

ZQRC BusinessView::commonCopy(BusinessView* src, const ZQSTRING& newBVName) {
    QmdTrace trace("BusinessView::commonCopy(BusinessView * src,const ZQSTRING & newBVName)");
    ZQRC rc = copy(src);
    if (rc != 0) return rc;
    if (rc = setStatus(Development); rc != 0) return rc;
    if (rc = setName(newBVName); rc != 0) return rc;  // 3110 before anything is stored
    // Everything the copy writes is one unit inside the caller's unit of
    // work: a copy that fails part-way leaves nothing of itself.
    Savepoint unit(qmd::controlConnection());
    if (rc = unit.start(); rc != 0) return rc;
    if (rc = create(1); rc != 0) return rc;
    rc = copyLinks(src);
    if (rc == 0) return unit.release();
    rc = deleteCopiedBV(rc);
    (void)unit.rollback();  // the failure reported is the one that stopped the copy
    return rc;
}

ZQRC BusinessView::copyLinks(BusinessView* src) {
    ZQRC rc;
    AgentSite* site = src->getAgentSite(rc);
    if (rc == 0 && site) rc = setAgentSite(site);

    AggreFunc* program = rc == 0 ? src->getAggreFunc(rc) : nullptr;
    if (rc == 0 && program) {
        AggreFunc copied;
        rc = copyInstance(*program, copied, [&](ProgFunc* d) { return createBVAggreFunc(&copied, d); });
    }
    TrigFunc* trigger = rc == 0 ? src->getTrigFunc(rc) : nullptr;
    std::unique_ptr<TrigFunc> triggerCopy;
    if (rc == 0 && trigger) {
        triggerCopy = std::make_unique<TrigFunc>();
        rc = copyInstance(*trigger, *triggerCopy, [&](ProgFunc* d) { return createTrigFunc(triggerCopy.get(), d); });
    }

    if (rc == 0) rc = eachOf(src->rel->managed, [&](DataResource* t) { return insertUDPManagedDR(t); });
    if (rc == 0) rc = eachOf(src->rel->managedCascade, [&](DataResource* t) { return insertUDPManagedDRCascade(t); });
    if (rc == 0) rc = eachOf(src->rel->inputs, [&](DataResource* t) { return insertSourceResource(t); });
    if (rc == 0) rc = eachOf(src->rel->hidden, [&](DataResource* t) { return insertHiddenDR(t); });

    if (rc == 0 && trigger) {
        rc = eachOf(*trigger->getTriggeredBVList(), [&](BusinessView* s) { return triggerCopy->addTriggeredBV(s); });
        if (rc == 0)
            rc = eachOf(*trigger->getTriggeredBVFailList(),
                        [&](BusinessView* s) { return triggerCopy->addTriggeredBVFail(s); });
    }

    if (rc == 0) rc = eachOf(src->rel->links, [&](AttributeLink* link) { return copyAttributeLink(*link); });
    if (rc == 0)
        rc = eachOf(src->rel->schedules, [&](BVSchedule* schedule) {
            BVSchedule copied;
            ZQRC done = copied.copyIn(*schedule);
            return done == 0 ? createBVSchedule(&copied) : done;
        });
    return rc;
}

// A stored copy of the link for this step with the columns it compares,
// whatever its kind: a where or having condition on a column generates the
// same SQL in the copy as in the original.
ZQRC BusinessView::copyAttributeLink(AttributeLink& link) {
    AttributeLink copied;
    ZQRC rc = copied.copy(&link);
    if (rc == 0) rc = createAttributeLink(&copied);
    // A side without a column stays without one.
    Attribute* first = rc == 0 ? link.getAttribute1(rc) : nullptr;
    if (rc == 0 && first) rc = copied.setAttribute1(first);
    Attribute* second = rc == 0 ? link.getAttribute2(rc) : nullptr;
    if (rc == 0 && second) rc = copied.setAttribute2(second);
    return rc;
}
