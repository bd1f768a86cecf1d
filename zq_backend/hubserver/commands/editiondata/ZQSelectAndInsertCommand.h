// ZQSelectAndInsertCommand (code 27, "selectAndInsertEdition"): has the
// agent run the step's INSERT ... SELECT for the edition on its target
// connection, for a step whose source and target lie in one database. The
// request carries the statement in SQLStmt1 and the data-required flag
// (always 0), no column list; 7006 when the statement cannot be produced.
// The reply's BERowCountSoFar and BEByteCountSoFar stay in the command's
// message for the list's statistics. A cancel reaches the agent.
#pragma once

#include <cstdint>

#include "ZQabsCommand.h"

class ZQSelectAndInsertCommand : public ZQabsCommand {
public:
    ZQSelectAndInsertCommand(int executionType, int isEssential);
    ~ZQSelectAndInsertCommand() override;

    ZQRC Build(BusinessView* step, ZQBusinessEdition* edition) override;
    int GetCommandType() const override;
    ZQRC FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) override;

    const ZQSTRING& GetSQLText() const { return sqlText; }

protected:
    ZQSTRING sqlText;
    std::int32_t dataRequired = 0;
};
