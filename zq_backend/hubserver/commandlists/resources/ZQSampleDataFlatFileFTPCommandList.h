// ZQSampleDataFlatFileFTPCommandList: the first rows of a file fetched by
// FTP: the copy of the file's table to the agent's machine (the edition,
// when given, names the copy "ZQ<edition>.TMP" and must outlive the run),
// the description of the copy's columns, the connect to the copy, the
// sample (the data command), always a rollback, the disconnect and the
// copy's deletion.
#pragma once

#include "ZQColAttrData.h"
#include "ZQResultSetData.h"
#include "ZQabsIRCommandList.h"

class ZQBusinessEdition;
class ZQSampleDataCommand;

class ZQSampleDataFlatFileFTPCommandList : public ZQabsIRCommandList {
public:
    ZQSampleDataFlatFileFTPCommandList(int rowLimit, const ZQSTRING& statement, const ZQSTRING& tableId, ZQBusinessEdition* edition);
    ~ZQSampleDataFlatFileFTPCommandList() override;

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
