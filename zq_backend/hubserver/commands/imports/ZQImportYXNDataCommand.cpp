#include "ZQImportYXNDataCommand.h"

#include "InformationResource.h"
#include "commandcodes.h"
#include "kerneltrace.h"

ZQImportYXNDataCommand::ZQImportYXNDataCommand(int executionType, int isEssential)
    : ZQabsIRCommand(executionType, isEssential) {
    KernelTrace trace("ZQImportYXNDataCommand::Constructor");
}

ZQImportYXNDataCommand::~ZQImportYXNDataCommand() {
    KernelTrace trace("ZQImportYXNDataCommand::Destructor");
    wipe(logonParameters);
}

int ZQImportYXNDataCommand::GetCommandType() const { return AGENT_IMPORT_YXN_DATA; }

ZQRC ZQImportYXNDataCommand::Build(InformationResource* resource) {
    static constexpr const char* kMethod = "ZQImportYXNDataCommand::Build";
    KernelTrace trace(kMethod);
    const ZQRC rc = buildImport(resource, kMethod);
    if (rc == 0 && resource) logonParameters = resource->sync_getYXNLogonParm();
    return rc;
}

ZQRC ZQImportYXNDataCommand::FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) {
    KernelTrace trace("ZQImportYXNDataCommand::FormatMessage");
    ZQRC rc = ZQabsCommand::FormatMessage(agent, queue);
    if (rc != 0) return rc;
    agentMessage.SetSubCommand(AGENT_IMPORT_YXN_DATA);
    agentMessage.SourceDBConnectString = logonParameters;
    return rc;
}
