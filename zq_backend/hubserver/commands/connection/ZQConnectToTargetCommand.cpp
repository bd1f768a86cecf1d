#include "ZQConnectToTargetCommand.h"

#include "AggreFunc.h"
#include "BusinessView.h"
#include "InformationResource.h"
#include "commandcodes.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"

namespace {

// The program type of a program that works in its step's source database.
constexpr int kProgramInSource = 9;

}  // namespace

ZQConnectToTargetCommand::ZQConnectToTargetCommand(int executionType, int isEssential)
    : ZQConnectCommand(executionType, isEssential) {
    KernelTrace trace("ZQConnectToTargetCommand::Constructor");
}

ZQConnectToTargetCommand::~ZQConnectToTargetCommand() { KernelTrace trace("ZQConnectToTargetCommand::Destructor"); }

int ZQConnectToTargetCommand::GetCommandType() const { return AGENT_CONNECT_TO_TARGET; }

ZQRC ZQConnectToTargetCommand::Build(BusinessView* step, ZQBusinessEdition* edition) {
    static constexpr const char* kMethod = "ZQConnectToTargetCommand::Build";
    KernelTrace trace(kMethod);
    ZQRC rc = ZQabsCommand::Build(step, edition);
    if (!step) {
        report(logQMDError, rc, kMethod, srvcode::kTargetNotRead);
        return rc;
    }
    int programType = -1;
    ZQRC programRead;
    if (AggreFunc* program = step->sync_getAggreFunc(programRead)) {
        if (rc != 0) return rc;
        ZQRC typeRead;
        programType = program->sync_getProgType(typeRead);
        if (typeRead != 0) programType = -1;
    }
    if (rc != 0) return rc;
    InformationResource* target = step->sync_getTargetIR(rc);
    if (rc == 0 && target) {
        takeConnection(*target, odbcConnectString(*target), WebSubType::AsStored);
    } else if (!target && programType == kProgramInSource) {
        rc = ZQRC();
        InformationResource* source = step->sync_getSourceIR(rc);
        if (rc != 0 || !source) return rc;
        takeConnection(*source, odbcConnectString(*source), WebSubType::Real);
    } else {
        report(logQMDError, rc, kMethod, srvcode::kTargetNotRead);
        return rc;
    }
    return readControlQualifier(controlQualifier, kMethod, true);
}

ZQRC ZQConnectToTargetCommand::Build(InformationResource* from) {
    static constexpr const char* kMethod = "ZQConnectToTargetCommand::Build";
    KernelTrace trace(kMethod);
    ZQRC rc = ZQabsIRCommand::Build(from);
    if (rc != 0 || !from) {
        report(logQMDError, rc, kMethod, srvcode::kSourceNotRead);
        return rc;
    }
    if (from->getDbType() == IR_DBTYPE_FLATFILE) {
        logKernelError(rc, ZQSTRING(kMethod), srvcode::kResourceRefused, ZQSTRING(), 0,
                       {resourceName, GetTypeName()});
        return rc;
    }
    takeConnection(*from, odbcConnectString(*from), WebSubType::AsStored);
    return readControlQualifier(controlQualifier, kMethod, false);
}

ZQRC ZQConnectToTargetCommand::FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) {
    KernelTrace trace("ZQConnectToTargetCommand::FormatMessage");
    ZQRC rc = ZQabsCommand::FormatMessage(agent, queue);
    if (rc == 0) putTargetConnection(controlQualifier);
    return rc;
}

void ZQConnectToTargetCommand::ExecuteComplete(const ZQRC& result) {
    static constexpr const char* kMethod = "ZQConnectToTargetCommand::ExecuteComplete";
    KernelTrace trace(kMethod);
    if (result != 0 || !resource) return;
    storeReported(agentMessage.GetTargetDBVersion(), agentMessage.GetTargetDBMSServerName(),
                  agentMessage.GetDefaultDelimiter(), kMethod);
}
