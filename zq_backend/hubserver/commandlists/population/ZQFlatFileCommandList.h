// ZQFlatFileCommandList: the population of an edition of a step that reads
// a flat file on the network: the source's pre-access command, the file's
// describe, the target's and the file's connections, then the data part in
// the ODBC population's two orders (the deletions after the insert when the
// step has a commit row count and is not of type 1), the commit, the
// rollback after a failure, both disconnects and always the source's
// post-access command. The insert is the data command.
#pragma once

#include <cstdint>

#include "ZQabsBVCommandList.h"

class ZQFetchAndInsertCommand;

class ZQFlatFileCommandList : public ZQabsBVCommandList {
public:
    ZQFlatFileCommandList(const EditionList& editionsToDelete, std::uint32_t rowLimit, std::int32_t commitRowCount,
                          int stepType);
    ~ZQFlatFileCommandList() override;

    int GetCommandListType() const override;
    ZQSTRING GetShortName() const override;
    void LogStatistics(unsigned long elapsedSeconds, ZQRC& result) override;
    const ZQabsCommand* GetDataCommand() const override;

protected:
    ZQFetchAndInsertCommand* dataCommand = nullptr;
};
