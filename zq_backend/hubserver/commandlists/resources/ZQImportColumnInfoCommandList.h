// ZQImportColumnInfoCommandList: asks the agent for the columns of the
// listed tables with their primary and foreign keys: connect to the source,
// the import (the data command, with a copy of the list and the filter flag),
// always the disconnect.
#pragma once

#include "ZQabsIRCommandList.h"

class ZQImportColumnInfoCommand;

class ZQImportColumnInfoCommandList : public ZQabsIRCommandList {
public:
    ZQImportColumnInfoCommandList(const RWTValSlist<ZQTableNameData>& tables, int filterFlag);
    ~ZQImportColumnInfoCommandList() override;

    int GetCommandListType() const override;
    ZQSTRING GetShortName() const override;
    const ZQabsCommand* GetDataCommand() const override;

    // What the reply held, as copies; empty before a run or without a reply.
    RWTValSlist<ZQAttributeData> GetColumnData() const;
    RWTValSlist<ZQPrimaryKeyData> GetPrimaryKeyData() const;
    RWTValSlist<ZQForeignKeyData> GetForeignKeyData() const;

protected:
    ZQImportColumnInfoCommand* dataCommand = nullptr;
};
