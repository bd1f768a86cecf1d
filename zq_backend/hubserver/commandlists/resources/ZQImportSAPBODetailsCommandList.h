// ZQImportSAPBODetailsCommandList: asks the agent for the details of the
// named business objects of an SAP source with one command, the import (the
// data command, with a copy of the names); no connect or disconnect.
#pragma once

#include "ZQabsIRCommandList.h"

class ZQImportSAPBODetailsCommand;

class ZQImportSAPBODetailsCommandList : public ZQabsIRCommandList {
public:
    explicit ZQImportSAPBODetailsCommandList(RWTValSlist<ZQBOName> names);
    ~ZQImportSAPBODetailsCommandList() override;

    int GetCommandListType() const override;
    ZQSTRING GetShortName() const override;
    const ZQabsCommand* GetDataCommand() const override;

    // The details the reply held; empty before a run or without a reply.
    RWTValSlist<ZQBONode> GetSAPBODetailsList() const;

protected:
    ZQImportSAPBODetailsCommand* dataCommand = nullptr;
};
