// ZQViewFileFlatFileCommandList: shows the first rows of a flat file on the
// network: the source's pre-access command, the view (the data command),
// always the source's post-access command.
#pragma once

#include "ZQColAttrData.h"
#include "ZQResultSetData.h"
#include "ZQabsIRCommandList.h"

class ZQViewFileCommand;

class ZQViewFileFlatFileCommandList : public ZQabsIRCommandList {
public:
    ZQViewFileFlatFileCommandList(int rowsInput, const ZQSTRING& fileName, int isFLN);
    ~ZQViewFileFlatFileCommandList() override;

    int GetCommandListType() const override;
    ZQSTRING GetShortName() const override;
    const ZQabsCommand* GetDataCommand() const override;

    // What the reply held, as copies; empty and 0 before a run or without a reply.
    RWTValSlist<ZQResultSetData> GetViewFileData() const;
    RWTValSlist<ZQColAttrData> GetViewFileColsAttrList() const;
    int GetViewFileRowsReceived() const;

protected:
    ZQViewFileCommand* dataCommand = nullptr;
};
