// ZQViewFileFlatFileFTPCommandList: shows the first rows of a file fetched
// by FTP: the copy of the file's table to the agent's machine (the edition,
// when given, names the copy and must outlive the run), the view of the local
// copy (the data command), always the copy's deletion. It traces under the
// name of the flat-file view list.
#pragma once

#include "ZQColAttrData.h"
#include "ZQResultSetData.h"
#include "ZQabsIRCommandList.h"

class ZQBusinessEdition;
class ZQViewFileCommand;

class ZQViewFileFlatFileFTPCommandList : public ZQabsIRCommandList {
public:
    ZQViewFileFlatFileFTPCommandList(int rowsInput, const ZQSTRING& dataResourceId, ZQBusinessEdition* edition,
                                     const ZQSTRING& fileName, int isFLN);
    ~ZQViewFileFlatFileFTPCommandList() override;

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
