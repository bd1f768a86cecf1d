#include "ZQImportTableNamesCommand.h"

#include "InformationResource.h"
#include "commandcodes.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "registerquery.h"
#include "servercodes.h"

ZQImportTableNamesCommand::ZQImportTableNamesCommand(const RWTValSlist<ZQTableNameData>& tableFilters,
                                                     const RWTValSlist<ZQJRTableNameData>& replicationTables,
                                                     int filterFlag, int executionType, int isEssential)
    : ZQabsIRCommand(executionType, isEssential),
      tableFilterList(tableFilters),
      replicationTableList(replicationTables),
      filterFlag(filterFlag),
      viewFilter(ViewFilter(filterFlag)) {
    KernelTrace trace("ZQImportTableNamesCommand::Constructor");
}

ZQImportTableNamesCommand::~ZQImportTableNamesCommand() {
    KernelTrace trace("ZQImportTableNamesCommand::Destructor");
}

int ZQImportTableNamesCommand::GetCommandType() const { return AGENT_IMPORT_TABLE_NAMES; }

ZQRC ZQImportTableNamesCommand::Build(InformationResource* resource) {
    static constexpr const char* kMethod = "ZQImportTableNamesCommand::Build";
    KernelTrace trace(kMethod);
    ZQRC rc = ZQabsIRCommand::Build(resource);
    if (rc != 0 || (filterFlag & kRegisteredSources) == 0 || !resource) return rc;
    if (resource->getDbType() == IR_DBTYPE_FLATFILE) {
        reportOnResource(logKernelError, rc, kMethod, srvcode::kResourceRefused);
        return rc;
    }
    RegisterQuery made = makeRegisterQuery(*resource, replicationTableList, viewFilter);
    registerQuery = std::move(made.query);
    captureSchema = std::move(made.captureSchema);
    return rc;
}

ZQRC ZQImportTableNamesCommand::FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) {
    KernelTrace trace("ZQImportTableNamesCommand::FormatMessage");
    ZQRC rc = ZQabsCommand::FormatMessage(agent, queue);
    if (rc != 0) return rc;
    agentMessage.SetSubCommand(AGENT_IMPORT_TABLE_NAMES);
    agentMessage.TableList = tableFilterList;
    agentMessage.SetFilterFlag(filterFlag);
    if ((filterFlag & kRegisteredSources) != 0) {
        agentMessage.SetSQLStmt1(registerQuery);
        agentMessage.SetSQLStmt2(captureSchema);
    }
    return rc;
}
