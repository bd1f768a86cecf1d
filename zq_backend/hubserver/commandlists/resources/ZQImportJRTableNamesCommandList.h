// ZQImportJRTableNamesCommandList: asks the agent for the registered
// replication sources of a source that match the filters of the list: connect
// to the source, the import (the data command, with a copy of the list and
// the filter flag), always the disconnect.
#pragma once

#include "ZQabsIRCommandList.h"

class ZQImportJRTableNamesCommand;

class ZQImportJRTableNamesCommandList : public ZQabsIRCommandList {
public:
    ZQImportJRTableNamesCommandList(const RWTValSlist<ZQJRTableNameData>& replicationTables, int filterFlag);
    ~ZQImportJRTableNamesCommandList() override;

    int GetCommandListType() const override;
    ZQSTRING GetShortName() const override;
    const ZQabsCommand* GetDataCommand() const override;

    // The replication tables the reply held; empty before a run or without a reply.
    RWTValSlist<ZQJRTableNameData> GetJRTableNameList() const;

protected:
    ZQImportJRTableNamesCommand* dataCommand = nullptr;
};
