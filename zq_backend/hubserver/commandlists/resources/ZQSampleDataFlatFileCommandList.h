// ZQSampleDataFlatFileCommandList: the first rows of a flat file on the
// network: the source's pre-access command, the description of the file's
// columns, the connect to the file (its table by id), the sample (the data
// command, with the table's first-line-names flag), always a rollback, the
// disconnect and the source's post-access command.
#pragma once

#include "ZQColAttrData.h"
#include "ZQResultSetData.h"
#include "ZQabsIRCommandList.h"

class ZQSampleDataCommand;

class ZQSampleDataFlatFileCommandList : public ZQabsIRCommandList {
public:
    ZQSampleDataFlatFileCommandList(int rowLimit, const ZQSTRING& statement, const ZQSTRING& tableId, int firstLineNames);
    ~ZQSampleDataFlatFileCommandList() override;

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
