// ZQFetchAndInsertCommand (code 15, "fetchAndInsertX"): has the agent fetch
// the rows of the select that the select edition before it left open and
// insert them into the target with the step's INSERT for the edition. The
// request carries the INSERT in SQLStmt1, the columns that the step's maps
// write in the output data list (ZQabsInsertCommand), the data-required
// flag (always 0), the row limit as SourceFetchCount and the commit row
// count as DataRowsRequested; how the agent batches and commits is its
// own. The reply's BERowCountSoFar and BEByteCountSoFar (rows and bytes
// moved) stay in the command's message for the list's statistics. A cancel
// reaches the agent, which stops its row loop and answers with the counts
// so far. A list with a fetch-and-insert whose commit row count is not 0
// runs its mode-3 commands when this one fails.
#pragma once

#include <cstdint>

#include "ZQabsInsertCommand.h"

class ZQFetchAndInsertCommand : public ZQabsInsertCommand {
public:
    ZQFetchAndInsertCommand(std::uint32_t rowLimit, std::int32_t commitRowCount, int executionType, int isEssential);
    ~ZQFetchAndInsertCommand() override;

    ZQRC Build(BusinessView* step, ZQBusinessEdition* edition) override;
    int GetCommandType() const override;
    ZQRC FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) override;

    std::uint32_t GetRowLimit() const { return rowLimit; }
    std::int32_t GetCommitRowCount() const { return commitRowCount; }

protected:
    std::int32_t dataRequired = 0;
    std::uint32_t rowLimit;
    std::int32_t commitRowCount;
};
