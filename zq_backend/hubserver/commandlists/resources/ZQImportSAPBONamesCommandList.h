// ZQImportSAPBONamesCommandList: asks the agent for the business objects of
// an SAP source with one command, the import (the data command); no connect
// or disconnect.
#pragma once

#include "ZQabsIRCommandList.h"

class ZQImportSAPBONamesCommand;

class ZQImportSAPBONamesCommandList : public ZQabsIRCommandList {
public:
    ZQImportSAPBONamesCommandList();
    ~ZQImportSAPBONamesCommandList() override;

    int GetCommandListType() const override;
    ZQSTRING GetShortName() const override;
    const ZQabsCommand* GetDataCommand() const override;

    // The business objects the reply held; empty before a run or without a reply.
    RWTValSlist<ZQBOName> GetSAPBONameList() const;

protected:
    ZQImportSAPBONamesCommand* dataCommand = nullptr;
};
