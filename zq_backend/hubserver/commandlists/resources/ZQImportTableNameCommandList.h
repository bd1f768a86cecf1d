// ZQImportTableNameCommandList: the import of a source's table names:
// connect to the source, import (the table filters, the replication
// tables and the filter flag as the requester gave them), always
// disconnect. After the run the accessors hand out copies of what the
// import command's message holds: the agent's reply, the filters that the
// command sent when it failed before a reply, or nothing when it never ran.
#pragma once

#include "RWTValSlist.h"
#include "ZQJRTableNameData.h"
#include "ZQTableNameData.h"
#include "ZQabsIRCommandList.h"

class ZQImportTableNamesCommand;

class ZQImportTableNameCommandList : public ZQabsIRCommandList {
public:
    ZQImportTableNameCommandList(const RWTValSlist<ZQTableNameData>& tableFilters,
                                 const RWTValSlist<ZQJRTableNameData>& replicationTables, int filterFlag);
    ~ZQImportTableNameCommandList() override;

    int GetCommandListType() const override;
    ZQSTRING GetShortName() const override;
    const ZQabsCommand* GetDataCommand() const override;

    // Copies of the import's table list and replication table list.
    RWTValSlist<ZQTableNameData> GetTableNameList() const;
    RWTValSlist<ZQJRTableNameData> GetJRTableNameList() const;

protected:
    ZQImportTableNamesCommand* dataCommand = nullptr;
};
