// ZQDescribeFTPColumnsCommand (code 12, "describeColumns"): the describe of
// a file that the agent copied by FTP: as ZQDescribeColumnsCommand, with
// every column record naming the local copy, "ZQ" + number + ".TMP": the
// edition's number in a step's list, the temporary-file number given at
// construction in a source's list.
#pragma once

#include <cstdint>

#include "ZQDescribeColumnsCommand.h"

class ZQDescribeFTPColumnsCommand : public ZQDescribeColumnsCommand {
public:
    // For a step's command list.
    ZQDescribeFTPColumnsCommand(int executionType, int isEssential);
    // For a source's command list: runs while nothing failed, a failure counts.
    ZQDescribeFTPColumnsCommand(const ZQSTRING& tableId, std::uint32_t tempFileNumber);
    ~ZQDescribeFTPColumnsCommand() override;

    ZQRC Build(BusinessView* step, ZQBusinessEdition* edition) override;
    ZQRC Build(InformationResource* resource) override;

    // "ZQ1234.TMP" for 1234.
    static ZQSTRING TempFileName(std::uint32_t number);
    std::uint32_t GetTempFileNumber() const { return tempFileNumber; }

protected:
    void nameTheCopy(std::uint32_t number);

    ZQSTRING ftpTableId;
    std::uint32_t tempFileNumber = 0;
};
