/*
 * Collects what an insert request takes from the metadata: first the statement text, then the
 * column records for the output side of the maps. The columns are not read unless the statement
 * was made.
 */
#include "ZQabsInsertCommand.h"

#include "BusinessView.h"
#include "ZQBusinessEdition.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "commandcolumns.h"
#include "servercodes.h"
#include "stepstatements.h"

ZQabsInsertCommand::ZQabsInsertCommand(int executionType, int isEssential)
    : ZQabsCommand(executionType, isEssential) {}

ZQabsInsertCommand::~ZQabsInsertCommand() = default;

ZQRC ZQabsInsertCommand::Build(BusinessView* step, ZQBusinessEdition* edition) {
    static constexpr const char* kMethod = "ZQabsInsertCommand::Build";
    KernelTrace trace(kMethod);
    ZQRC rc = ZQabsCommand::Build(step, edition);
    if (rc != 0) return rc;
    if (step && edition)
        sqlText = tokenizedStatement(*step, StepStatement::Insert, *edition, edition->getEditionNumber(), rc);
    // A missing step or edition skips the statement and leaves rc at zero, so both pointers are
    // tested too; below this block they can be dereferenced.
    if (rc != 0 || !step || !edition) {
        report(logQMDError, rc, kMethod, srvcode::kInsertNotMade);
        return rc;
    }
    int failedMap = 0;
    rc = appendMapColumns(*step, MapSide::Output, columnList, failedMap);
    if (rc != 0) {
        if (failedMap != 0) report(logQMDError, rc, kMethod, failedMap);
        report(logQMDError, rc, kMethod, srvcode::kColumnListNotMade);
    }
    return rc;
}
