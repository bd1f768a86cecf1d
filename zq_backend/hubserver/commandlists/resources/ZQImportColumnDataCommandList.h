// ZQImportColumnDataCommandList: asks the agent for the columns of the
// listed tables of a source: connect to the source, the import (the data
// command, with a copy of the list), always the disconnect.
#pragma once

#include "ZQabsIRCommandList.h"

class ZQImportColumnDataCommand;

class ZQImportColumnDataCommandList : public ZQabsIRCommandList {
public:
    explicit ZQImportColumnDataCommandList(const RWTValSlist<ZQTableNameData>& tables);
    ~ZQImportColumnDataCommandList() override;

    int GetCommandListType() const override;
    ZQSTRING GetShortName() const override;
    const ZQabsCommand* GetDataCommand() const override;

    // The columns the reply held; empty before a run or without a reply.
    RWTValSlist<ZQAttributeData> GetColumnData() const;

protected:
    ZQImportColumnDataCommand* dataCommand = nullptr;
};
