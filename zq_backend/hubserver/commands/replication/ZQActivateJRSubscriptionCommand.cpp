#include "ZQActivateJRSubscriptionCommand.h"

#include "BusinessView.h"
#include "commandcodes.h"
#include "kerneltrace.h"

ZQActivateJRSubscriptionCommand::ZQActivateJRSubscriptionCommand(int executionType, int isEssential)
    : ZQabsCommand(executionType, isEssential) {
    KernelTrace trace("ZQActivateJRSubscriptionCommand::Constructor");
}

ZQActivateJRSubscriptionCommand::~ZQActivateJRSubscriptionCommand() {
    KernelTrace trace("ZQActivateJRSubscriptionCommand::Destructor");
}

int ZQActivateJRSubscriptionCommand::GetCommandType() const { return AGENT_ACTIVATE_JR_SUBSCRIPTION; }

ZQRC ZQActivateJRSubscriptionCommand::Build(BusinessView* step, ZQBusinessEdition* edition) {
    KernelTrace trace("ZQActivateJRSubscriptionCommand::Build");
    const ZQRC rc = ZQabsCommand::Build(step, edition);
    if (rc != 0 || !step) return rc;
    firstText = step->sync_getActivateJRSubscriptionSQL();
    secondText = step->sync_getRunJRSubscriptionSQL();
    return rc;
}

ZQRC ZQActivateJRSubscriptionCommand::FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) {
    KernelTrace trace("ZQActivateJRSubscriptionCommand::FormatMessage");
    // The base reports a request that cannot be addressed (7159).
    ZQRC rc = ZQabsCommand::FormatMessage(agent, queue);
    if (rc != 0) return rc;
    agentMessage.SetSubCommand(AGENT_ACTIVATE_JR_SUBSCRIPTION);
    agentMessage.SetSQLStmt1(firstText);
    agentMessage.SetSQLStmt2(secondText);
    return rc;
}
