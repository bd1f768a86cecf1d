#include "ZQInstallTransformerCommand.h"

#include "commandcodes.h"
#include "kerneltrace.h"

ZQInstallTransformerCommand::ZQInstallTransformerCommand(int createType, int executionType, int isEssential)
    : ZQabsIRCommand(executionType, isEssential), createType(createType) {
    KernelTrace trace("ZQInstallTransformerCommand::Constructor");
}

ZQInstallTransformerCommand::~ZQInstallTransformerCommand() {
    KernelTrace trace("ZQInstallTransformerCommand::Destructor");
}

int ZQInstallTransformerCommand::GetCommandType() const { return AGENT_INSTALL_TRANSFORMER; }

ZQRC ZQInstallTransformerCommand::FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) {
    KernelTrace trace("ZQInstallTransformerCommand::FormatMessage");
    ZQRC rc = ZQabsCommand::FormatMessage(agent, queue);
    if (rc != 0) return rc;
    agentMessage.SetSubCommand(AGENT_INSTALL_TRANSFORMER);
    agentMessage.TransformerCreateType = createType;
    return rc;
}
