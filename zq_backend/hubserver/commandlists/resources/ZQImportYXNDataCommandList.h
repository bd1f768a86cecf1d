// ZQImportYXNDataCommandList: asks the agent for the definitions of a
// web-traffic analysis source with one command, the import (the data
// command); the agent reaches the source itself, so there is no connect or
// disconnect, and the import's failure is the list's.
#pragma once

#include "ZQabsIRCommandList.h"

class ZQImportYXNDataCommand;

class ZQImportYXNDataCommandList : public ZQabsIRCommandList {
public:
    ZQImportYXNDataCommandList();
    ~ZQImportYXNDataCommandList() override;

    int GetCommandListType() const override;
    ZQSTRING GetShortName() const override;
    const ZQabsCommand* GetDataCommand() const override;

    // The definitions the reply held; empty before a run or without a reply.
    RWTValSlist<ZQYXNData> GetYXNDataList() const;
    // The text the reply returned in its source user-id field; empty
    // before a run or without a reply.
    void GetYXNDataList(ZQSTRING& sourceUserId) const;

protected:
    ZQImportYXNDataCommand* dataCommand = nullptr;
};
