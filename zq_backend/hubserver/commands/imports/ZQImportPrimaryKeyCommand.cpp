#include "ZQImportPrimaryKeyCommand.h"

#include "commandcodes.h"
#include "kerneltrace.h"

ZQImportPrimaryKeyCommand::ZQImportPrimaryKeyCommand(const RWTValSlist<ZQPrimaryKeyData>& keys, int executionType,
                                                     int isEssential)
    : ZQabsIRCommand(executionType, isEssential), keyList(keys) {
    KernelTrace trace("ZQImportPrimaryKeyCommand::Constructor");
}

ZQImportPrimaryKeyCommand::~ZQImportPrimaryKeyCommand() {
    KernelTrace trace("ZQImportPrimaryKeyCommand::Destructor");
}

int ZQImportPrimaryKeyCommand::GetCommandType() const { return AGENT_IMPORT_PRIMARY_KEY; }

ZQRC ZQImportPrimaryKeyCommand::FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) {
    KernelTrace trace("ZQImportPrimaryKeyCommand::FormatMessage");
    ZQRC rc = ZQabsCommand::FormatMessage(agent, queue);
    if (rc != 0) return rc;
    agentMessage.SetSubCommand(AGENT_IMPORT_PRIMARY_KEY);
    agentMessage.PrimaryKeyList = keyList;
    return rc;
}
