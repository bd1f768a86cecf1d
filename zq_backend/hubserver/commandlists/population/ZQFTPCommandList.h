// ZQFTPCommandList: the population of an edition of a step that reads a
// file fetched by FTP: the copy to the agent's machine, the describe of the
// local copy, the target's and the copy's connections, then the data part in
// the ODBC population's two orders, the commit, the rollback after a
// failure, both disconnects and always the deletion of the local copy. The
// insert is the data command.
#pragma once

#include <cstdint>

#include "ZQabsBVCommandList.h"

class ZQFetchAndInsertCommand;

class ZQFTPCommandList : public ZQabsBVCommandList {
public:
    ZQFTPCommandList(const EditionList& editionsToDelete, std::uint32_t rowLimit, std::int32_t commitRowCount,
                     int stepType);
    ~ZQFTPCommandList() override;

    int GetCommandListType() const override;
    ZQSTRING GetShortName() const override;
    void LogStatistics(unsigned long elapsedSeconds, ZQRC& result) override;
    const ZQabsCommand* GetDataCommand() const override;

protected:
    ZQFetchAndInsertCommand* dataCommand = nullptr;
};
