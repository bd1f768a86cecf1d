// ZQSampleDataCommand (code 36, "sampleContent"): has the agent run a
// requester's sampling statement on the source it is connected to (a
// database, or a flat file through the agent's file driver) and send back
// the first rows: SQLStmt1 the statement, DataRowsRequested the rows
// wanted, FlatFileFlag whether the file's first line holds the column
// names. The server never runs, parses or rewrites the statement. The
// reply's rows, their columns and the count of rows received stay in the
// command's message, where the sample lists read them.
#pragma once

#include <cstdint>

#include "ZQabsIRCommand.h"

class ZQSampleDataCommand : public ZQabsIRCommand {
public:
    // A row limit below 0 is taken as 0 (the agent's own default).
    ZQSampleDataCommand(int rowLimit, const ZQSTRING& statement, int flatFileFlag, int executionType, int isEssential);
    ~ZQSampleDataCommand() override;
    ZQSampleDataCommand& operator=(const ZQSampleDataCommand& other);

    int GetCommandType() const override;
    // The base's header, code 36, the statement, the rows and the flag.
    ZQRC FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) override;

    std::int32_t GetRowLimit() const { return rowLimit; }
    const ZQSTRING& GetStatement() const { return statement; }
    std::int32_t GetFlatFileFlag() const { return flatFileFlag; }

protected:
    std::int32_t rowLimit;
    ZQSTRING statement;
    std::int32_t flatFileFlag;
};
