// ZQDeleteBusinessViewCommand (code 11, "deleteBusinessView"): has the
// agent drop the target table of a step: SQLStmt1 carries "DROP TABLE "
// and the table's name, from the metadata library. 7009 when it cannot be
// produced, with the library's code as secondary code (3709 for a step
// without a target table); the list's build stops and nothing is sent.
#pragma once

#include "ZQabsCommand.h"

class ZQDeleteBusinessViewCommand : public ZQabsCommand {
public:
    ZQDeleteBusinessViewCommand(int executionType, int isEssential);
    ~ZQDeleteBusinessViewCommand() override;

    ZQRC Build(BusinessView* step, ZQBusinessEdition* edition) override;
    int GetCommandType() const override;
    ZQRC FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) override;

    const ZQSTRING& GetDropStatement() const { return dropStatement; }

protected:
    ZQSTRING dropStatement;
};
