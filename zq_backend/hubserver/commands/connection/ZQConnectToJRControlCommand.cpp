#include "ZQConnectToJRControlCommand.h"

#include "BusinessView.h"
#include "commandcodes.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"

ZQConnectToJRControlCommand::ZQConnectToJRControlCommand(int controlDatabaseFlag, int executionType, int isEssential)
    : ZQConnectCommand(executionType, isEssential) {
    KernelTrace trace("ZQConnectToJRControlCommand::Constructor");
    this->controlDatabaseFlag = controlDatabaseFlag;
}

ZQConnectToJRControlCommand::~ZQConnectToJRControlCommand() {
    KernelTrace trace("ZQConnectToJRControlCommand::Destructor");
}

int ZQConnectToJRControlCommand::GetCommandType() const { return AGENT_CONNECT_TO_TARGET; }

ZQRC ZQConnectToJRControlCommand::Build(BusinessView* step, ZQBusinessEdition* edition) {
    static constexpr const char* kMethod = "ZQConnectToJRControlCommand::Build";
    KernelTrace trace(kMethod);
    ZQRC rc = ZQabsCommand::Build(step, edition);
    if (rc != 0) return rc;
    if (!step) {
        report(logQMDError, rc, kMethod, srvcode::kTargetNotRead);
        return rc;
    }
    connectString = step->sync_getJRControlODBCConnectString();
    dbSubType = step->sync_getJRControlSubdbType();
    dbName = step->sync_getJRControlDbName();
    userId = step->sync_getJRControlUserId();
    password = step->sync_getJRControlPassword();
    codePage = static_cast<std::int32_t>(step->sync_getJRControlCodePage());
    resource = nullptr;
    return readControlQualifier(controlQualifier, kMethod, true);
}

ZQRC ZQConnectToJRControlCommand::FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) {
    KernelTrace trace("ZQConnectToJRControlCommand::FormatMessage");
    ZQRC rc = ZQabsCommand::FormatMessage(agent, queue);
    if (rc == 0) putTargetConnection(controlQualifier);
    return rc;
}

void ZQConnectToJRControlCommand::ExecuteComplete(const ZQRC&) {
    KernelTrace trace("ZQConnectToJRControlCommand::ExecuteComplete");
}
