#include "ZQConnectToSPDatabaseCommand.h"

#include "BusinessView.h"
#include "ControlWork.h"
#include "InformationResource.h"
#include "commandcodes.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"

ZQConnectToSPDatabaseCommand::ZQConnectToSPDatabaseCommand(int value, int executionType, int isEssential)
    : ZQConnectCommand(executionType, isEssential), value(value) {
    KernelTrace trace("ZQConnectToSPDatabaseCommand::Constructor");
}

ZQConnectToSPDatabaseCommand::~ZQConnectToSPDatabaseCommand() {
    KernelTrace trace("ZQConnectToSPDatabaseCommand::Destructor");
}

int ZQConnectToSPDatabaseCommand::GetCommandType() const { return AGENT_CONNECT_TO_TARGET; }

ZQRC ZQConnectToSPDatabaseCommand::Build(BusinessView* step, ZQBusinessEdition* edition) {
    static constexpr const char* kMethod = "ZQConnectToSPDatabaseCommand::Build";
    KernelTrace trace(kMethod);
    ZQRC rc = ZQabsCommand::Build(step, edition);
    if (rc != 0) return rc;
    InformationResource* target = step ? step->sync_getTargetIR(rc) : nullptr;
    if (rc != 0 || !target) {
        report(logQMDError, rc, kMethod, srvcode::kProcedureTargetNotRead);
        return rc;
    }
    takeConnection(*target, odbcConnectString(*target), WebSubType::AsStored);
    return readControlQualifier(schemaPrefix, kMethod, true);
}

ZQRC ZQConnectToSPDatabaseCommand::FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) {
    KernelTrace trace("ZQConnectToSPDatabaseCommand::FormatMessage");
    ZQRC rc = ZQabsCommand::FormatMessage(agent, queue);
    if (rc == 0) putTargetConnection(schemaPrefix);
    return rc;
}

void ZQConnectToSPDatabaseCommand::ExecuteComplete(const ZQRC& result) {
    KernelTrace trace("ZQConnectToSPDatabaseCommand::ExecuteComplete");
    if (result != 0 || !resource) return;
    ControlWork lock(ControlWork::LockOnly);
    if (lock.start() != 0) return;
    (void)resource->setDBVersion(agentMessage.GetTargetDBVersion());
    (void)resource->setDBMSServerName(agentMessage.GetTargetDBMSServerName());
    (void)lock.commit();
}
