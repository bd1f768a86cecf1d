// ZQSampleDataODBCCommandList: the first rows of a database source's table:
// the connect to the source, the sample (the data command), always a
// rollback of whatever the statement did, and the disconnect.
#pragma once

#include "ZQColAttrData.h"
#include "ZQResultSetData.h"
#include "ZQabsIRCommandList.h"

class ZQSampleDataCommand;

class ZQSampleDataODBCCommandList : public ZQabsIRCommandList {
public:
    ZQSampleDataODBCCommandList(int rowLimit, const ZQSTRING& statement, const ZQSTRING& sourceId, int databaseType);
    ~ZQSampleDataODBCCommandList() override;

    int GetCommandListType() const override;
    ZQSTRING GetShortName() const override;
    const ZQabsCommand* GetDataCommand() const override;

    // What the reply held, as copies; empty and 0 before a run or without a reply.
    RWTValSlist<ZQColAttrData> GetSampleDataColsAttrList() const;
    RWTValSlist<ZQResultSetData> GetSampleDataData() const;
    int GetSampleDataRowsReceived() const;

protected:
    ZQSampleDataCommand* dataCommand = nullptr;
};
