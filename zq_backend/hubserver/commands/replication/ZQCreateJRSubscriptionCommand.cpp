#include "ZQCreateJRSubscriptionCommand.h"

#include "BusinessView.h"
#include "commandcodes.h"
#include "kerneltrace.h"

ZQCreateJRSubscriptionCommand::ZQCreateJRSubscriptionCommand(int executionType, int isEssential)
    : ZQabsCommand(executionType, isEssential) {
    KernelTrace trace("ZQCreateJRSubscriptionCommand::Constructor");
}

ZQCreateJRSubscriptionCommand::~ZQCreateJRSubscriptionCommand() {
    KernelTrace trace("ZQCreateJRSubscriptionCommand::Destructor");
}

int ZQCreateJRSubscriptionCommand::GetCommandType() const { return AGENT_CREATE_JR_SUBSCRIPTION; }

ZQRC ZQCreateJRSubscriptionCommand::Build(BusinessView* step, ZQBusinessEdition* edition) {
    KernelTrace trace("ZQCreateJRSubscriptionCommand::Build");
    const ZQRC rc = ZQabsCommand::Build(step, edition);
    if (rc != 0 || !step) return rc;
    firstText = step->sync_getCreateJRControlSubscriptionSQL();
    secondText = step->sync_getCreateJRSourceSubscriptionSQL();
    return rc;
}

ZQRC ZQCreateJRSubscriptionCommand::FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) {
    KernelTrace trace("ZQCreateJRSubscriptionCommand::FormatMessage");
    // The base reports a request that cannot be addressed (7159).
    ZQRC rc = ZQabsCommand::FormatMessage(agent, queue);
    if (rc != 0) return rc;
    agentMessage.SetSubCommand(AGENT_CREATE_JR_SUBSCRIPTION);
    agentMessage.SetSQLStmt1(firstText);
    agentMessage.SetSQLStmt2(secondText);
    return rc;
}
