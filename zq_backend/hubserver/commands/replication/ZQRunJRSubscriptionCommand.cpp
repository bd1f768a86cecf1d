#include "ZQRunJRSubscriptionCommand.h"

#include "BusinessView.h"
#include "commandcodes.h"
#include "kerneltrace.h"

ZQRunJRSubscriptionCommand::ZQRunJRSubscriptionCommand(int executionType, int isEssential)
    : ZQabsCommand(executionType, isEssential) {
    KernelTrace trace("ZQRunJRSubscriptionCommand::Constructor");
}

ZQRunJRSubscriptionCommand::~ZQRunJRSubscriptionCommand() {
    KernelTrace trace("ZQRunJRSubscriptionCommand::Destructor");
    wipe(secondText);
}

int ZQRunJRSubscriptionCommand::GetCommandType() const { return AGENT_RUN_JR_SUBSCRIPTION; }

ZQRC ZQRunJRSubscriptionCommand::Build(BusinessView* step, ZQBusinessEdition* edition) {
    KernelTrace trace("ZQRunJRSubscriptionCommand::Build");
    const ZQRC rc = ZQabsCommand::Build(step, edition);
    if (rc != 0 || !step) return rc;
    firstText = step->sync_getRunJRSubscriptionCommand();
    secondText = step->sync_getRunJRSubscriptionPWFile();
    return rc;
}

ZQRC ZQRunJRSubscriptionCommand::FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) {
    KernelTrace trace("ZQRunJRSubscriptionCommand::FormatMessage");
    // The base reports a request that cannot be addressed (7159).
    ZQRC rc = ZQabsCommand::FormatMessage(agent, queue);
    if (rc != 0) return rc;
    agentMessage.SetSubCommand(AGENT_RUN_JR_SUBSCRIPTION);
    agentMessage.SetSQLStmt1(firstText);
    agentMessage.SetSQLStmt2(secondText);
    return rc;
}
