// ZQViewFileCommand (code 38, "viewFileContent"): asks the agent for the
// first rows of a file: SourceFileName the file, DataRowsRequested the rows
// wanted, FlatFileFlag whether its first line holds the column names; no
// connection data. The rows and their columns come back in the reply, where
// the view-file list reads them.
#pragma once

#include <cstdint>

#include "ZQabsIRCommand.h"

class ZQViewFileCommand : public ZQabsIRCommand {
public:
    // At kernel trace level 3 and more the arguments go to the server's log.
    ZQViewFileCommand(int rowsInput, const ZQSTRING& fileName, int isFLN, int executionType, int isEssential);
    ~ZQViewFileCommand() override;

    int GetCommandType() const override;
    // The base's header, code 38, the file, the rows and the flag.
    ZQRC FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) override;

    std::int32_t GetRowsInput() const { return rowsInput; }
    std::int32_t GetFirstLineNames() const { return isFLN; }
    const ZQSTRING& GetFileName() const { return fileName; }

protected:
    std::int32_t rowsInput;
    std::int32_t isFLN;
    ZQSTRING fileName;
};
