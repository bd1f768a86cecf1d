// ZQODBCCommandList: the population of an edition of a step that reads an
// ODBC source: connect to the target and the source, then either the
// deletions of the editions that go, the select and the fetch-and-insert
// (one unit of work), or, when the step has a commit row count and is not
// of type 1, the insert first (the agent commits as it inserts, so old
// editions go only once the new rows are in) and the deletions after it,
// each shown in the server's log; then the commit, the rollback after a
// failure and both disconnects. The insert is the data command: its reply's
// rows and bytes go into the step's statistics.
#pragma once

#include <cstdint>

#include "ZQabsBVCommandList.h"

class ZQFetchAndInsertCommand;

class ZQODBCCommandList : public ZQabsBVCommandList {
public:
    ZQODBCCommandList(const EditionList& editionsToDelete, std::uint32_t rowLimit, std::int32_t commitRowCount, int stepType);
    ~ZQODBCCommandList() override;

    int GetCommandListType() const override;
    ZQSTRING GetShortName() const override;
    void LogStatistics(unsigned long elapsedSeconds, ZQRC& result) override;
    const ZQabsCommand* GetDataCommand() const override;

protected:
    ZQFetchAndInsertCommand* dataCommand = nullptr;
};
