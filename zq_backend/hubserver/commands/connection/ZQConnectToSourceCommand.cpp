#include "ZQConnectToSourceCommand.h"

#include "AggreFunc.h"
#include "BusinessView.h"
#include "DataResource.h"
#include "InformationResource.h"
#include "commandcodes.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"

namespace {

// The program type of a program that works in its step's target database.
constexpr int kProgramInTarget = 8;

}  // namespace

ZQConnectToSourceCommand::ZQConnectToSourceCommand(int executionType, int isEssential)
    : ZQConnectCommand(executionType, isEssential) {
    KernelTrace trace("ZQConnectToSourceCommand::Constructor");
}

ZQConnectToSourceCommand::ZQConnectToSourceCommand(int executionType, int isEssential,
                                                   const ZQSTRING& dataResourceId, unsigned long tempFileNumber)
    : ZQConnectCommand(executionType, isEssential), dataResourceId(dataResourceId), tempFileNumber(tempFileNumber) {
    KernelTrace trace("ZQConnectToSourceCommand::Constructor");
}

ZQConnectToSourceCommand::~ZQConnectToSourceCommand() { KernelTrace trace("ZQConnectToSourceCommand::Destructor"); }

int ZQConnectToSourceCommand::GetCommandType() const { return AGENT_CONNECT_TO_SOURCE; }

ZQRC ZQConnectToSourceCommand::Build(BusinessView* step, ZQBusinessEdition* edition) {
    static constexpr const char* kMethod = "ZQConnectToSourceCommand::Build";
    KernelTrace trace(kMethod);
    ZQRC rc = ZQabsCommand::Build(step, edition);
    if (!step) {
        report(logQMDError, rc, kMethod, srvcode::kSourceNotRead);
        return rc;
    }
    int programType = -1;
    ZQRC programRead;
    if (AggreFunc* program = step->sync_getAggreFunc(programRead)) {
        if (rc != 0) return rc;
        ZQRC typeRead;  // a type that cannot be read is no type: no fallback
        programType = program->sync_getProgType(typeRead);
        if (typeRead != 0) programType = -1;
    }
    if (rc != 0) return rc;
    InformationResource* source = step->sync_getSourceIR(rc);
    if (rc == 0 && source) {
        takeConnection(*source, odbcConnectString(*source), WebSubType::Real);
        return rc;
    }
    if (!source && programType == kProgramInTarget) {
        rc = ZQRC();
        InformationResource* target = step->sync_getTargetIR(rc);
        if (rc == 0 && target) takeConnection(*target, odbcConnectString(*target), WebSubType::AsStored);
        return rc;
    }
    report(logQMDError, rc, kMethod, srvcode::kSourceNotRead);
    return rc;
}

ZQRC ZQConnectToSourceCommand::Build(InformationResource* from) {
    static constexpr const char* kMethod = "ZQConnectToSourceCommand::Build";
    KernelTrace trace(kMethod);
    ZQRC rc = ZQabsIRCommand::Build(from);
    if (rc != 0 || !from) {
        logKernelError(rc, ZQSTRING(kMethod), srvcode::kResourceRefused, ZQSTRING(), 0,
                       {resourceName, GetTypeName()});
        return rc;
    }
    ZQSTRING connect;
    if (from->getDbType() == IR_DBTYPE_FLATFILE) {
        DataResource table;
        DIRId id(dataResourceId);
        rc = table.sync_retrieveId(id);
        if (rc == 0)
            connect = from->sync_getFFLANODBCConnectString(&table, static_cast<std::uint32_t>(tempFileNumber), rc);
    } else {
        connect = odbcConnectString(*from);
    }
    takeConnection(*from, connect, WebSubType::Real);
    return rc;
}

ZQRC ZQConnectToSourceCommand::FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) {
    KernelTrace trace("ZQConnectToSourceCommand::FormatMessage");
    ZQRC rc = ZQabsCommand::FormatMessage(agent, queue);
    if (rc == 0) putSourceConnection();
    return rc;
}

void ZQConnectToSourceCommand::ExecuteComplete(const ZQRC& result) {
    static constexpr const char* kMethod = "ZQConnectToSourceCommand::ExecuteComplete";
    KernelTrace trace(kMethod);
    if (result != 0 || !resource) return;
    storeReported(agentMessage.GetSourceDBVersion(), agentMessage.GetSourceDBMSServerName(),
                  agentMessage.GetDefaultDelimiter(), kMethod);
}
