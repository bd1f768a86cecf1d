#include "ZQRunPrepareStoredProcedureCommand.h"

#include "commandcodes.h"
#include "kerneltrace.h"

ZQRunPrepareStoredProcedureCommand::ZQRunPrepareStoredProcedureCommand(int executionType, int isEssential)
    : ZQRunUserExitCommand(executionType, isEssential, u"0000000000", 0) {
    KernelTrace trace("ZQRunPrepareStoredProcedureCommand::Constructor");
}

ZQRunPrepareStoredProcedureCommand::~ZQRunPrepareStoredProcedureCommand() {
    KernelTrace trace("ZQRunPrepareStoredProcedureCommand::Destructor");
}

int ZQRunPrepareStoredProcedureCommand::GetCommandType() const { return AGENT_PREPARE_PROCEDURE; }

ZQRC ZQRunPrepareStoredProcedureCommand::Build(BusinessView* step, ZQBusinessEdition* edition) {
    static constexpr const char* kMethod = "ZQRunPrepareStoredProcedureCommand::Build";
    KernelTrace trace(kMethod);
    UDPInstance* instance = nullptr;
    const ZQRC rc = takeProgram(step, edition, kMethod, instance);
    if (rc != 0) return rc;
    return BuildArgumentString(step, edition, instance);
}

ZQRC ZQRunPrepareStoredProcedureCommand::BuildArgumentString(BusinessView* step, ZQBusinessEdition* edition,
                                                             UDPInstance* instance) {
    KernelTrace trace("ZQRunPrepareStoredProcedureCommand::BuildArgumentString");
    ZQRC rc;
    argumentString = BuildSPArgumentString(step, edition, instance, rc);
    return rc;
}

ZQRC ZQRunPrepareStoredProcedureCommand::FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) {
    KernelTrace trace("ZQRunPrepareStoredProcedureCommand::FormatMessage");
    return formatProgram(agent, queue, AGENT_PREPARE_PROCEDURE);
}
