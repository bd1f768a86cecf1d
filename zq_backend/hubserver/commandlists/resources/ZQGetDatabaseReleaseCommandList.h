// ZQGetDatabaseReleaseCommandList: asks the agent for a warehouse source's
// database release: connect to the source (the data command: its reply
// carries the release and the default delimiter) and disconnect.
#pragma once

#include "ZQabsIRCommandList.h"

class ZQConnectToSourceCommand;

class ZQGetDatabaseReleaseCommandList : public ZQabsIRCommandList {
public:
    ZQGetDatabaseReleaseCommandList();
    ~ZQGetDatabaseReleaseCommandList() override;

    int GetCommandListType() const override;
    ZQSTRING GetShortName() const override;
    const ZQabsCommand* GetDataCommand() const override;

    // What the connect's reply held; empty before a run or without a reply.
    ZQSTRING GetDatabaseRelease() const;
    ZQSTRING GetDefaultDelimiter() const;

protected:
    ZQConnectToSourceCommand* dataCommand = nullptr;
};
