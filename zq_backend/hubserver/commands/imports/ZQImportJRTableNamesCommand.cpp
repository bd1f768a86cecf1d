#include "ZQImportJRTableNamesCommand.h"

#include "InformationResource.h"
#include "commandcodes.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "registerquery.h"
#include "servercodes.h"

ZQImportJRTableNamesCommand::ZQImportJRTableNamesCommand(const RWTValSlist<ZQJRTableNameData>& replicationTables,
                                                         int filterFlag, int executionType, int isEssential)
    : ZQabsIRCommand(executionType, isEssential), replicationTableList(replicationTables), filterFlag(filterFlag) {
    KernelTrace trace("ZQImportJRTableNamesCommand::Constructor");
}

ZQImportJRTableNamesCommand::~ZQImportJRTableNamesCommand() {
    KernelTrace trace("ZQImportJRTableNamesCommand::Destructor");
}

int ZQImportJRTableNamesCommand::GetCommandType() const { return AGENT_IMPORT_JR_TABLE_NAMES; }

ZQRC ZQImportJRTableNamesCommand::Build(InformationResource* resource) {
    static constexpr const char* kMethod = "ZQImportJRTableNamesCommand::Build";
    KernelTrace trace(kMethod);
    ZQRC rc = ZQabsIRCommand::Build(resource);
    if (rc != 0 || !resource) return rc;
    if (resource->getDbType() == IR_DBTYPE_FLATFILE) {
        reportOnResource(logKernelError, rc, kMethod, srvcode::kResourceRefused);
        return rc;
    }
    RegisterQuery made = makeRegisterQuery(*resource, replicationTableList, filterFlag);
    registerQuery = std::move(made.query);
    captureSchema = std::move(made.captureSchema);
    return rc;
}

ZQRC ZQImportJRTableNamesCommand::FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) {
    KernelTrace trace("ZQImportJRTableNamesCommand::FormatMessage");
    ZQRC rc = ZQabsCommand::FormatMessage(agent, queue);
    if (rc != 0) return rc;
    agentMessage.SetSubCommand(AGENT_IMPORT_JR_TABLE_NAMES);
    agentMessage.SetSQLStmt1(registerQuery);
    agentMessage.SetSQLStmt2(captureSchema);
    return rc;
}
