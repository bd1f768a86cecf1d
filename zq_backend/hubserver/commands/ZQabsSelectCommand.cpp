/*
 * Collects what a select request takes from the metadata: the statement text, then the column
 * records for the input side of the maps. A failure in the first stage leaves columnList
 * untouched.
 */
#include "ZQabsSelectCommand.h"

#include "BusinessView.h"
#include "ZQBusinessEdition.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "commandcolumns.h"
#include "servercodes.h"
#include "stepstatements.h"

ZQabsSelectCommand::ZQabsSelectCommand(int executionType, int isEssential)
    : ZQabsCommand(executionType, isEssential) {}

ZQabsSelectCommand::~ZQabsSelectCommand() = default;

ZQRC ZQabsSelectCommand::Build(BusinessView* step, ZQBusinessEdition* edition) {
    static constexpr const char* kMethod = "ZQabsSelectCommand::Build";
    KernelTrace trace(kMethod);
    ZQRC rc = ZQabsCommand::Build(step, edition);
    if (rc != 0) return rc;
    if (step && edition)
        sqlText = tokenizedStatement(*step, StepStatement::Select, *edition, edition->getEditionNumber(), rc);
    if (rc != 0 || !step || !edition) {
        report(logQMDError, rc, kMethod, srvcode::kSelectNotMade);
        return rc;
    }
    int failedMap = 0;
    // Records are appended one by one, so after a failure columnList can already hold those of
    // earlier maps.
    rc = appendMapColumns(*step, MapSide::Input, columnList, failedMap);
    if (rc != 0) {
        // The map's own message goes out before the general one; with failedMap at 0 only the
        // general one is reported.
        if (failedMap != 0) report(logQMDError, rc, kMethod, failedMap);
        report(logQMDError, rc, kMethod, srvcode::kColumnListNotMade);
    }
    return rc;
}
