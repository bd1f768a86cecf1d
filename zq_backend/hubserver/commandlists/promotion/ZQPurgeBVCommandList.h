// ZQPurgeBVCommandList: the purge of a step: its target table dropped on
// the target, committed, rolled back after a failure, disconnected.
#pragma once

#include "ZQabsBVCommandList.h"

class ZQPurgeBVCommandList : public ZQabsBVCommandList {
public:
    ZQPurgeBVCommandList();
    ~ZQPurgeBVCommandList() override;

    int GetCommandListType() const override;
    ZQSTRING GetShortName() const override;
};
