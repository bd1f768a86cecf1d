// The move of a step's target table to another warehouse, with the links of
// the step and of the steps that read the table.
#include "BusinessView.h"
#include "InformationResource.h"
#include "Savepoint.h"
#include "bvmodule.h"
#include "controlsql.h"
#include "qmdfailure.h"
#include "qmdtrace.h"

ZQRC BusinessView::move(InformationResource* newWarehouseIR) {
    constexpr const char* kMethod = "BusinessView::move";
    QmdTrace trace(kMethod);
    if (!valid) return qmd::failure(qmd::kNotStored, kBVModule, kMethod, {kBVClass, name});

    // Each part writes at once; the savepoint takes them back together when
    // a later one fails, so that no reader is left pointing at the old
    // warehouse of a moved table, nor the table half moved.
    auto relocate = [&]() -> ZQRC {
        auto fail = [&](ZQRC rc) { return rc.AddComment(kMethod); };
        ZQRC rc;
        InformationResource* current = getTargetIR(rc);
        if (rc != 0) return fail(rc);
        if (!current) return fail(qmd::failure(qmd::kNoTargetSource, kBVModule, kMethod, {kBVClass, name}));
        DataResource* table = getTargetResource(rc);
        if (rc != 0) return fail(rc);
        if (rc = current->moveDataResource(table, newWarehouseIR); rc != 0) return fail(rc);
        if (rc = setTargetIR(newWarehouseIR); rc != 0) return fail(rc);
        // The steps that read the table ("BV_TO_ChildBV" rows to this step)
        // read it from the new warehouse now.
        const int readers = rel->childFrom.entries(rc);
        if (rc != 0) return fail(rc);
        BusinessView* reader = rel->childFrom.getFirst(rc);
        for (int i = 0; i < readers; ++i) {
            if (rc != 0) return fail(rc);
            if (!reader) break;
            if (rc = reader->setSourceIR(newWarehouseIR); rc != 0) return fail(rc);
            if (rc = reader->adjustAtomicFlag(); rc != 0) return fail(rc);
            reader = rel->childFrom.getNext(rc);
        }
        if (rc != 0) return fail(rc);
        return adjustAtomicFlag();
    };

    const std::int32_t atomicBefore = row.atomicFlag;
    Savepoint unit(qmd::controlConnection());
    ZQRC rc = unit.start();
    if (rc == 0) rc = relocate();
    if (rc == 0) rc = unit.release();
    if (rc == 0) return rc;
    (void)unit.rollback();  // the failure reported is the one that stopped the move
    // What the objects loaded in memory is undone in the database: they are
    // read again on next use.
    if (newWarehouseIR) {
        ZQRC ignored;
        if (RelationCollection<DataResource>* tables = newWarehouseIR->getDataResourceList(ignored))
            tables->unload();
    }
    renewRelations();
    row.atomicFlag = atomicBefore;
    return rc;
}
