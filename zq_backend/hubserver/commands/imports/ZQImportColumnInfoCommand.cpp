#include "ZQImportColumnInfoCommand.h"

#include "commandcodes.h"
#include "kerneltrace.h"

ZQImportColumnInfoCommand::ZQImportColumnInfoCommand(const RWTValSlist<ZQTableNameData>& tables, int executionType,
                                                     int filterFlag, int isEssential)
    : ZQabsIRCommand(executionType, isEssential), tableList(tables), filterFlag(filterFlag) {
    KernelTrace trace("ZQImportColumnInfoCommand::Constructor");
}

ZQImportColumnInfoCommand::~ZQImportColumnInfoCommand() {
    KernelTrace trace("ZQImportColumnInfoCommand::Destructor");
}

int ZQImportColumnInfoCommand::GetCommandType() const { return AGENT_IMPORT_COLUMNS_INFORMATION; }

ZQRC ZQImportColumnInfoCommand::FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) {
    KernelTrace trace("ZQImportColumnInfoCommand::FormatMessage");
    ZQRC rc = ZQabsCommand::FormatMessage(agent, queue);
    if (rc != 0) return rc;
    agentMessage.TableList = tableList;
    agentMessage.SetSubCommand(AGENT_IMPORT_COLUMNS_INFORMATION);
    agentMessage.SetFilterFlag(filterFlag);
    return rc;
}
