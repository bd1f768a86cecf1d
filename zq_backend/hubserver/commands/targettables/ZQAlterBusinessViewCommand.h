// ZQAlterBusinessViewCommand (code 32, "alterTable"): has the agent alter
// the target table of a step: SQLStmt1 carries the ALTER TABLE statement of
// the columns added since the table was created, from the metadata library.
// 7038 when it cannot be produced. The agent cannot tell it from
// ZQAlterTableCommand, which sends the same code.
#pragma once

#include "ZQabsCommand.h"

class ZQAlterBusinessViewCommand : public ZQabsCommand {
public:
    ZQAlterBusinessViewCommand(int executionType, int isEssential);
    ~ZQAlterBusinessViewCommand() override;

    ZQRC Build(BusinessView* step, ZQBusinessEdition* edition) override;
    int GetCommandType() const override;
    ZQRC FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) override;

    const ZQSTRING& GetAlterStatement() const { return alterStatement; }

protected:
    ZQSTRING alterStatement;
};
