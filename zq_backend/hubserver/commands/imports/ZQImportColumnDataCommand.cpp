#include "ZQImportColumnDataCommand.h"

#include "commandcodes.h"
#include "kerneltrace.h"

ZQImportColumnDataCommand::ZQImportColumnDataCommand(const RWTValSlist<ZQTableNameData>& tables, int executionType,
                                                     int isEssential)
    : ZQabsIRCommand(executionType, isEssential), tableList(tables) {
    KernelTrace trace("ZQImportColumnDataCommand::Constructor");
}

ZQImportColumnDataCommand::~ZQImportColumnDataCommand() {
    KernelTrace trace("ZQImportColumnDataCommand::Destructor");
}

int ZQImportColumnDataCommand::GetCommandType() const { return AGENT_IMPORT_COLUMNS; }

ZQRC ZQImportColumnDataCommand::FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) {
    KernelTrace trace("ZQImportColumnDataCommand::FormatMessage");
    ZQRC rc = ZQabsCommand::FormatMessage(agent, queue);
    if (rc != 0) return rc;
    agentMessage.TableList = tableList;
    agentMessage.SetSubCommand(AGENT_IMPORT_COLUMNS);
    return rc;
}
