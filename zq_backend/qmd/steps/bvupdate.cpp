// Writing a step back: its row under the optimistic lock, its long values,
// and what follows from a status change or a rename.
#include "BusinessView.h"
#include "DataResource.h"
#include "Savepoint.h"
#include "bvcolumns.h"
#include "bvmodule.h"
#include "controlsql.h"
#include "qmdfailure.h"
#include "qmdtrace.h"
#include "sqlerrors.h"

namespace {

// The table's highest status recomputed from the steps that fill it and
// written to its row.
ZQRC refreshHighestStatus(DataResource& table) {
    ZQRC rc;
    const BusinessView::statusEnum highest = table.getHighestStatusKVT(rc);
    if (rc != 0) return rc;
    if (rc = table.setHighestStatus(highest); rc != 0) return rc;
    return table.update(0);
}

}  // namespace

ZQRC BusinessView::update() {
    constexpr const char* kMethod = "BusinessView::update";
    QmdTrace trace(kMethod);
    if (!valid) return qmd::failure(qmd::kNotStored, kBVModule, kMethod, {kBVClass, name});
    if (ZQRC rc = validateAttributes(); rc != 0) return rc;
    int atomic = row.atomicFlag;
    if (ZQRC rc = computeAtomicFlag(atomic, kMethod); rc != 0) return rc;
    row.atomicFlag = atomic;
    if (ZQRC rc = checkRename(); rc != 0) return rc;

    // The row, the long values and what a status change or a rename
    // carries are written whole or not at all, inside the caller's unit of
    // work: a rename that fails in the run history leaves no table renamed.
    const TimeStamp readTs = updateTs;
    const ZQSTRING readBy = updatedBy;
    Savepoint unit(qmd::controlConnection());
    ZQRC rc = unit.start();
    if (rc == 0) rc = writeBack(kMethod);
    if (rc == 0) rc = unit.release();
    if (rc != 0) {
        (void)unit.rollback();  // the failure reported is the one that stopped the update
        updateTs = readTs;      // the row keeps the stamp it was read with
        updatedBy = readBy;
    }
    if (rc != 0 && rc.GetSecondaryCode() != kSqlDuplicateKey) {
        renamed = 0;
        previousName = ZQSTRING();
        return rc;
    }
    rc = qmd::duplicateKey(rc, kBVModule, kMethod, {kBVClass, name});
    // Done, or refused for the name: a later update compares with the row anew.
    renamed = 0;
    previousName = ZQSTRING();
    previousStatus = row.status;
    return rc;
}

ZQRC BusinessView::writeBack(const char* method) {
    DIRInsert insert(bvcol::table());
    rowcol::WrittenRow written(bvcol::updateSpecs(), bvcol::updateValues(row));
    (void)written.addTo(insert);  // recording the columns cannot fail
    qmd::Statement statement(qmd::controlConnection());
    ZQRC rc = SQLUpdate(insert, statement);
    if (rc == 0) rc = storeLongValues(method);
    if (rc == 0) rc = carryStatus();
    if (rc == 0 && renamed) rc = carryRename();
    return rc;
}

// Compares the name with the stored row's; a rename of a step in Test or
// Production waits until none of its editions runs (3846).
ZQRC BusinessView::checkRename() {
    BusinessView stored;
    DIRId own = id;
    if (ZQRC rc = stored.retrieveId(own); rc != 0) return rc;
    renamed = stored.getName() != name ? 1 : 0;
    previousName = renamed ? stored.getName() : ZQSTRING();
    if (!renamed || (row.status != Test && row.status != Production)) return ZQRC();
    ZQRC rc;
    const int running = checkBVRunning(rc);
    if (rc != 0) return rc;
    if (running) return qmd::failure(qmd::kRenameWhileRunning, kBVModule, "BusinessView::update");
    return ZQRC();
}

// A changed status changes the highest status of the target table and of
// the tables that the step's program manages.
ZQRC BusinessView::carryStatus() {
    ZQRC rc;
    DataResource* target = getTargetResource(rc);
    if (rc != 0 || previousStatus == row.status) return rc;
    if (target)
        if (rc = refreshHighestStatus(*target); rc != 0) return rc;
    rel->managed.unload();  // read the managed tables as they are now
    for (DataResource* table = rel->managed.getFirst(rc); table; table = rel->managed.getNext(rc))
        if (rc = refreshHighestStatus(*table); rc != 0) return rc;
    return rc;
}
