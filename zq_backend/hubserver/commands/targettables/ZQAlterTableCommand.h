// ZQAlterTableCommand (code 32, "alterTable"): has the agent alter one table
// of a source or target, named by its object id, on the connection an
// earlier command of its resource list opened: SQLStmt1 carries the table's
// ALTER TABLE statement, from the metadata library. Built from the resource
// (ZQabsIRCommand::Build): 7048 when the table cannot be read, 7038 when its
// statement cannot be produced, each with the table's id in the step-name
// place and edition 0. The table's object is read and released within
// Build.
#pragma once

#include "ZQabsIRCommand.h"

class ZQAlterTableCommand : public ZQabsIRCommand {
public:
    ZQAlterTableCommand(const ZQSTRING& dataResourceId, int executionType, int isEssential);
    ~ZQAlterTableCommand() override;

    using ZQabsIRCommand::Build;
    ZQRC Build(InformationResource* resource) override;
    int GetCommandType() const override;
    ZQRC FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) override;

    const ZQSTRING& GetAlterStatement() const { return alterStatement; }
    const ZQSTRING& GetDataResourceId() const { return dataResourceId; }

protected:
    ZQSTRING alterStatement;
    ZQSTRING dataResourceId;
};
