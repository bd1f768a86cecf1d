/*
 * Runs one relation insert inside a savepoint, so that an insert refused as a duplicate can be
 * undone and count as success.
 */
#include "relatetolerant.h"

#include "Savepoint.h"
#include "importrun.h"
#include "qmdfailure.h"

namespace {
constexpr int kDuplicateRow = -803;
}

bool isAlreadyRelated(const ZQRC& rc, Tolerated tolerated) {
    if (rc.GetSecondaryCode() == kDuplicateRow) return true;
    // With DuplicateRowOnly, the class's own duplicate-target code remains a failure.
    return tolerated == Tolerated::AlreadyRelated && rc.GetCode() == qmd::kDuplicateTarget;
}

ZQRC relateTolerant(const std::function<ZQRC()>& relate, Tolerated tolerated) {
    Savepoint unit(import_connection());
    if (ZQRC rc = unit.start(); rc != 0) return rc;
    const ZQRC rc = relate();
    if (rc == 0) return unit.release();
    // The caller gets the rollback's result, so a failing rollback is still reported.
    if (isAlreadyRelated(rc, tolerated)) return unit.rollback();
    return rc;  // the savepoint goes back with the failure; the driver rolls back the rest
}
