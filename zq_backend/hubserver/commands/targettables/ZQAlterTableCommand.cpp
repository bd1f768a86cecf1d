/*
 * Loads one table by its object id in Build, keeps only the ALTER TABLE text made from it, and
 * places that text in the message in FormatMessage. The table object is a local of Build, so
 * nothing of it is needed when the message is formatted.
 */
#include "ZQAlterTableCommand.h"

#include "DataResource.h"
#include "commandcodes.h"
#include "kernelreport.h"
#include "kerneltrace.h"
#include "servercodes.h"

ZQAlterTableCommand::ZQAlterTableCommand(const ZQSTRING& dataResourceId, int executionType, int isEssential)
    : ZQabsIRCommand(executionType, isEssential), dataResourceId(dataResourceId) {
    KernelTrace trace("ZQAlterTableCommand::Constructor");
}

ZQAlterTableCommand::~ZQAlterTableCommand() { KernelTrace trace("ZQAlterTableCommand::Destructor"); }

int ZQAlterTableCommand::GetCommandType() const { return AGENT_ALTER_TABLE; }

ZQRC ZQAlterTableCommand::Build(InformationResource* resource) {
    static constexpr const char* kMethod = "ZQAlterTableCommand::Build";
    KernelTrace trace(kMethod);
    ZQRC rc = ZQabsIRCommand::Build(resource);
    if (rc != 0) return rc;
    DataResource table;
    DIRId id(dataResourceId);
    rc = table.sync_retrieveId(id);
    // Chosen while rc still holds the result of the read, because the next line overwrites rc: a
    // failed read gives 7048, and after a good read 7038 stands ready in case the statement fails.
    const int number = rc != 0 ? srvcode::kAlterTableNotRead : srvcode::kAlterNotMade;
    if (rc == 0) alterStatement = table.sync_getAlterTableStmt(rc);
    if (rc != 0) logQMDError(rc, ZQSTRING(kMethod), number, dataResourceId, 0, {GetTypeName()});
    return rc;
}

ZQRC ZQAlterTableCommand::FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) {
    KernelTrace trace("ZQAlterTableCommand::FormatMessage");
    ZQRC rc = ZQabsCommand::FormatMessage(agent, queue);
    if (rc != 0) return rc;
    agentMessage.SetSQLStmt1(alterStatement);
    agentMessage.SetSubCommand(AGENT_ALTER_TABLE);
    return rc;
}
