// ZQInstallTransformerCommandList: has the agent install the warehouse's
// transformers in a target: connect to the target, the installation of the
// create type, commit, roll back after a failure, always disconnect.
#pragma once

#include "ZQabsIRCommandList.h"

class ZQInstallTransformerCommandList : public ZQabsIRCommandList {
public:
    explicit ZQInstallTransformerCommandList(int createType);
    ~ZQInstallTransformerCommandList() override;

    int GetCommandListType() const override;
    ZQSTRING GetShortName() const override;
};
