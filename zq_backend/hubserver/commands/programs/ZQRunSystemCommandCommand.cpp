#include "ZQRunSystemCommandCommand.h"

#include "BusinessView.h"
#include "InformationResource.h"
#include "commandcodes.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"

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

ZQRC ZQRunSystemCommandCommand::buildFromSource(BusinessView* step, ZQBusinessEdition* edition, AccessCommand command,
                                                const char* method) {
    ZQRC rc = ZQabsCommand::Build(step, edition);
    if (rc != 0) return rc;
    InformationResource* source = step ? step->sync_getSourceIR(rc) : nullptr;
    if (rc != 0 || !source) {
        report(logQMDError, rc, method, srvcode::kSourceNotRead);
        return rc;
    }
    if (ZQSTRING line = (source->*command)(); !line.empty()) commandLines.push_back(line);
    return rc;
}

ZQRC ZQRunSystemCommandCommand::buildFromResource(InformationResource* resource, AccessCommand command) {
    const ZQRC rc = ZQabsIRCommand::Build(resource);
    if (rc != 0 || !resource) return rc;
    if (ZQSTRING line = (resource->*command)(); !line.empty()) commandLines.push_back(line);
    return rc;
}
