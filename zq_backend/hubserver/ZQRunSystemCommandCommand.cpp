#include "ZQRunSystemCommandCommand.h"

#include "commandcodes.h"
#include "kerneltrace.h"

ZQRunSystemCommandCommand::ZQRunSystemCommandCommand(int executionType, int isEssential)
    : ZQabsRepeatedCommand(executionType, isEssential) {
    KernelTrace trace("ZQRunSystemCommandCommand::Constructor");
}

ZQRunSystemCommandCommand::~ZQRunSystemCommandCommand() { KernelTrace trace("ZQRunSystemCommandCommand::Destructor"); }

int ZQRunSystemCommandCommand::GetCommandType() const { return AGENT_RUN_SYSTEM_COMMAND; }

int ZQRunSystemCommandCommand::GetNumberToExecute() const { return static_cast<int>(commandLines.size()); }

ZQRC ZQRunSystemCommandCommand::FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) {
    KernelTrace trace("ZQRunSystemCommandCommand::FormatMessage");
    ZQRC rc = ZQabsCommand::FormatMessage(agent, queue);
    if (rc != 0) return rc;
    const auto at = static_cast<std::size_t>(repetitionCounter);
    agentMessage.SystemCommand = at < commandLines.size() ? commandLines[at] : ZQSTRING();
    agentMessage.SetSubCommand(AGENT_RUN_SYSTEM_COMMAND);
    return rc;
}
