// ZQDeleteEditionCommand (code 9, "deleteEdition"): has the agent delete
// the rows of one edition from the step's target table with the step's
// DELETE for that edition. The edition to delete is given to the
// constructor; 0 stands for the edition that the list is built for, fixed
// at the first Build. The request carries the DELETE in SQLStmt1 and the
// edition as EditionToDelete; 7007 (tokens the type name and the edition
// to delete) when the statement cannot be produced. A cancel reaches the
// agent.
#pragma once

#include <cstdint>

#include "ZQabsCommand.h"

class ZQDeleteEditionCommand : public ZQabsCommand {
public:
    ZQDeleteEditionCommand(std::int32_t editionToDelete, int executionType, int isEssential);
    ~ZQDeleteEditionCommand() override;

    ZQRC Build(BusinessView* step, ZQBusinessEdition* edition) override;
    int GetCommandType() const override;
    ZQRC FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) override;

    const ZQSTRING& GetSQLText() const { return sqlText; }
    std::int32_t GetEditionToDelete() const { return editionToDelete; }

protected:
    ZQSTRING sqlText;
    std::int32_t editionToDelete;
};
