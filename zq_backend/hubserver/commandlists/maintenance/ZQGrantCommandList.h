// ZQGrantCommandList: issues a step's grants again on its target: connect,
// grant, commit; roll back after a failure; always disconnect.
#pragma once

#include "ZQabsBVCommandList.h"

class ZQGrantCommandList : public ZQabsBVCommandList {
public:
    ZQGrantCommandList();
    ~ZQGrantCommandList() override;

    int GetCommandListType() const override;
    ZQSTRING GetShortName() const override;
};
