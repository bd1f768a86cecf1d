// ZQImportForeignKeyCommandList: asks the agent for the foreign keys of the
// tables that the key list names: connect to the source, the import (the data
// command, with a copy of the list), always the disconnect.
#pragma once

#include "ZQabsIRCommandList.h"

class ZQImportForeignKeyCommand;

class ZQImportForeignKeyCommandList : public ZQabsIRCommandList {
public:
    explicit ZQImportForeignKeyCommandList(const RWTValSlist<ZQForeignKeyData>& keys);
    ~ZQImportForeignKeyCommandList() override;

    int GetCommandListType() const override;
    ZQSTRING GetShortName() const override;
    const ZQabsCommand* GetDataCommand() const override;

    // The column pairs the reply held; empty before a run or without a reply.
    RWTValSlist<ZQForeignKeyData> GetForeignKey() const;

protected:
    ZQImportForeignKeyCommand* dataCommand = nullptr;
};
