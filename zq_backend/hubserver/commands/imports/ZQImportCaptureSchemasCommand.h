// ZQImportCaptureSchemasCommand (code 49): asks the agent for the capture
// schemas of a replication source: SQLStmt1 carries the source's query of
// them; the reply's capture schema list stays in the command's message.
// The code has no name in the table of agent commands, so the command's
// records and reports carry "Invalid" as its type. A flat-file source has
// no capture schemas: Build refuses it (7316) and nothing is sent.
#pragma once

#include "ZQabsIRCommand.h"

class ZQImportCaptureSchemasCommand : public ZQabsIRCommand {
public:
    ZQImportCaptureSchemasCommand(int executionType, int isEssential);
    ~ZQImportCaptureSchemasCommand() override;

    using ZQabsIRCommand::Build;
    ZQRC Build(InformationResource* resource) override;
    int GetCommandType() const override;
    // The base's header, code 49 and the query.
    ZQRC FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) override;

    const ZQSTRING& GetImportSQL() const { return importSQL; }

protected:
    ZQSTRING importSQL;
};
