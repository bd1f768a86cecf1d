#include "ZQDeleteJRSubscriptionCommand.h"

#include "BusinessView.h"
#include "commandcodes.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"

ZQDeleteJRSubscriptionCommand::ZQDeleteJRSubscriptionCommand(int executionType, int isEssential)
    : ZQabsCommand(executionType, isEssential) {
    KernelTrace trace("ZQDeleteJRSubscriptionCommand::Constructor");
}

ZQDeleteJRSubscriptionCommand::~ZQDeleteJRSubscriptionCommand() {
    KernelTrace trace("ZQDeleteJRSubscriptionCommand::Destructor");
}

int ZQDeleteJRSubscriptionCommand::GetCommandType() const { return AGENT_DELETE_JR_SUBSCRIPTION; }

ZQRC ZQDeleteJRSubscriptionCommand::Build(BusinessView* step, ZQBusinessEdition* edition) {
    KernelTrace trace("ZQDeleteJRSubscriptionCommand::Build");
    const ZQRC rc = ZQabsCommand::Build(step, edition);
    if (rc != 0 || !step) return rc;
    controlSQL = step->sync_getDeleteJRControlSubscriptionSQL();
    sourceSQL = step->sync_getDeleteJRSourceSubscriptionSQL();
    return rc;
}

ZQRC ZQDeleteJRSubscriptionCommand::FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) {
    static constexpr const char* kMethod = "ZQDeleteJRSubscriptionCommand::FormatMessage";
    KernelTrace trace(kMethod);
    ZQRC rc = ZQabsCommand::FormatMessage(agent, queue);
    if (rc != 0) {
        // The base has reported it; this command reports it again as its own.
        report(logRunTimeError, rc, kMethod, srvcode::kCommandNotAddressed);
        return rc;
    }
    agentMessage.SetSubCommand(AGENT_DELETE_JR_SUBSCRIPTION);
    agentMessage.SetSQLStmt1(controlSQL);
    agentMessage.SetSQLStmt2(sourceSQL);
    return rc;
}
