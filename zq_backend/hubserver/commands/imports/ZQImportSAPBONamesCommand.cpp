#include "ZQImportSAPBONamesCommand.h"

#include "InformationResource.h"
#include "commandcodes.h"
#include "kerneltrace.h"

ZQImportSAPBONamesCommand::ZQImportSAPBONamesCommand(int executionType, int isEssential)
    : ZQabsIRCommand(executionType, isEssential) {
    KernelTrace trace("ZQImportSAPBONamesCommand::Constructor");
}

ZQImportSAPBONamesCommand::~ZQImportSAPBONamesCommand() {
    KernelTrace trace("ZQImportSAPBONamesCommand::Destructor");
    wipe(sapConnectString);
}

int ZQImportSAPBONamesCommand::GetCommandType() const { return AGENT_IMPORT_SAP_BO_NAMES; }

ZQRC ZQImportSAPBONamesCommand::Build(InformationResource* resource) {
    const char* method = buildMethod();
    KernelTrace trace(method);
    const ZQRC rc = buildImport(resource, method);
    if (rc == 0 && resource) sapConnectString = resource->sync_getSAPConnectString();
    return rc;
}

ZQRC ZQImportSAPBONamesCommand::FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) {
    KernelTrace trace("ZQImportSAPBONamesCommand::FormatMessage");
    ZQRC rc = ZQabsCommand::FormatMessage(agent, queue);
    if (rc != 0) return rc;
    agentMessage.SetSubCommand(GetCommandType());
    agentMessage.SourceDBConnectString = sapConnectString;
    return rc;
}
