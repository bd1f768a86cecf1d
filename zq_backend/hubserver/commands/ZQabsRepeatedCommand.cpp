/*
 * Repeats the base class's single exchange, one pass per element, behind one check of the
 * execution mode.
 */
#include "ZQabsRepeatedCommand.h"

#include "kerneltrace.h"

ZQabsRepeatedCommand::ZQabsRepeatedCommand(int executionType, int isEssential)
    : ZQabsIRCommand(executionType, isEssential) {}

ZQabsRepeatedCommand::~ZQabsRepeatedCommand() = default;

// Drops the fetch flag and dispatches to the virtual three-argument form.
ZQRC ZQabsRepeatedCommand::Execute(ZQDBAgent& agent, ZQMessageQ& queue, int listFailed, int) {
    return Execute(agent, queue, listFailed);
}

ZQRC ZQabsRepeatedCommand::Execute(ZQDBAgent& agent, ZQMessageQ& queue, int listFailed) {
    KernelTrace trace("ZQabsRepeatedCommand::Execute");
    if (!isExecutionNecessary(listFailed, 0)) return ZQRC();
    ZQRC result, firstFailure;
    while (repetitionCounter < GetNumberToExecute()) {
        result = ExecuteOnce(agent, queue);
        ++repetitionCounter;
        // With results 0, 7356, 0 all three passes run and 7356 is returned.
        if (result != 0 && firstFailure == 0) firstFailure = result;
    }
    return firstFailure != 0 ? firstFailure : result;
}
