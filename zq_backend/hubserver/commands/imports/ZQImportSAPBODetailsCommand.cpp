#include "ZQImportSAPBODetailsCommand.h"

#include "commandcodes.h"
#include "kerneltrace.h"

ZQImportSAPBODetailsCommand::ZQImportSAPBODetailsCommand(const RWTValSlist<ZQBOName>& names, int executionType,
                                                         int isEssential)
    : ZQImportSAPBONamesCommand(executionType, isEssential), boNames(names) {
    KernelTrace trace("ZQImportSAPBODetailCommand::Constructor");
}

ZQImportSAPBODetailsCommand::~ZQImportSAPBODetailsCommand() {
    KernelTrace trace("ZQImportSAPBODetailsCommand::Destructor");
}

int ZQImportSAPBODetailsCommand::GetCommandType() const { return AGENT_IMPORT_SAP_BO_DETAILS; }

ZQRC ZQImportSAPBODetailsCommand::FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) {
    KernelTrace trace("ZQImportSAPBODetailsCommand::FormatMessage");
    ZQRC rc = ZQImportSAPBONamesCommand::FormatMessage(agent, queue);
    if (rc != 0) return rc;
    RWTValSlist<ZQBOName>& sent = agentMessage.GetBONameList();
    sent.clear();
    for (std::size_t i = 0; i < boNames.entries(); ++i) sent.append(boNames[i]);
    return rc;
}
