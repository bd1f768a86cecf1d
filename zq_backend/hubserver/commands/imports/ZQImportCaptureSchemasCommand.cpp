#include "ZQImportCaptureSchemasCommand.h"

#include "ControlWork.h"
#include "InformationResource.h"
#include "commandcodes.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"

ZQImportCaptureSchemasCommand::ZQImportCaptureSchemasCommand(int executionType, int isEssential)
    : ZQabsIRCommand(executionType, isEssential) {
    KernelTrace trace("ZQImportCaptureSchemasCommand::Constructor");
}

ZQImportCaptureSchemasCommand::~ZQImportCaptureSchemasCommand() {
    KernelTrace trace("ZQImportCaptureSchemasCommand::Destructor");
}

int ZQImportCaptureSchemasCommand::GetCommandType() const { return AGENT_IMPORT_CAPTURE_SCHEMAS; }

ZQRC ZQImportCaptureSchemasCommand::Build(InformationResource* resource) {
    static constexpr const char* kMethod = "ZQImportCaptureSchemasCommand::Build";
    KernelTrace trace(kMethod);
    ZQRC rc = buildImport(resource, kMethod);
    if (rc != 0 || !resource) return rc;
    if (resource->getDbType() == IR_DBTYPE_FLATFILE) {
        reportOnResource(logKernelError, rc, kMethod, srvcode::kResourceRefused);
        return rc;
    }
    // The query has no locked form: the library's lock is taken around it.
    ControlWork lock(ControlWork::LockOnly);
    if (rc = lock.start(); rc != 0) return rc;
    importSQL = resource->getImportCaptureSchemasSQL();
    return lock.commit();
}

ZQRC ZQImportCaptureSchemasCommand::FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) {
    KernelTrace trace("ZQImportCaptureSchemasCommand::FormatMessage");
    ZQRC rc = ZQabsCommand::FormatMessage(agent, queue);
    if (rc != 0) return rc;
    agentMessage.SetSubCommand(AGENT_IMPORT_CAPTURE_SCHEMAS);
    agentMessage.SetSQLStmt1(importSQL);
    return rc;
}
