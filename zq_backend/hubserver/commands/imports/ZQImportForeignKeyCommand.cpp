#include "ZQImportForeignKeyCommand.h"

#include "commandcodes.h"
#include "kerneltrace.h"

ZQImportForeignKeyCommand::ZQImportForeignKeyCommand(const RWTValSlist<ZQForeignKeyData>& keys, int executionType,
                                                     int isEssential)
    : ZQabsIRCommand(executionType, isEssential), keyList(keys) {
    KernelTrace trace("ZQImportForeignKeyCommand::Constructor");
}

ZQImportForeignKeyCommand::~ZQImportForeignKeyCommand() {
    KernelTrace trace("ZQImportForeignKeyCommand::Destructor");
}

int ZQImportForeignKeyCommand::GetCommandType() const { return AGENT_IMPORT_FOREIGN_KEYS; }

ZQRC ZQImportForeignKeyCommand::FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) {
    KernelTrace trace("ZQImportForeignKeyCommand::FormatMessage");
    ZQRC rc = ZQabsCommand::FormatMessage(agent, queue);
    if (rc != 0) return rc;
    agentMessage.SetSubCommand(AGENT_IMPORT_FOREIGN_KEYS);
    agentMessage.ForeignKeyList = keyList;
    return rc;
}
