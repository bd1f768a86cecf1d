// ZQImportPrimaryKeyCommandList: asks the agent for the primary keys of the
// tables that the key list names: connect to the source, the import (the data
// command, with a copy of the list), always the disconnect.
#pragma once

#include "ZQabsIRCommandList.h"

class ZQImportPrimaryKeyCommand;

class ZQImportPrimaryKeyCommandList : public ZQabsIRCommandList {
public:
    explicit ZQImportPrimaryKeyCommandList(const RWTValSlist<ZQPrimaryKeyData>& keys);
    ~ZQImportPrimaryKeyCommandList() override;

    int GetCommandListType() const override;
    ZQSTRING GetShortName() const override;
    const ZQabsCommand* GetDataCommand() const override;

    // The key columns the reply held; empty before a run or without a reply.
    RWTValSlist<ZQPrimaryKeyData> GetPrimaryKey() const;

protected:
    ZQImportPrimaryKeyCommand* dataCommand = nullptr;
};
