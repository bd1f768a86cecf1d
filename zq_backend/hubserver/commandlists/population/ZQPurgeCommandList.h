// ZQPurgeCommandList: deletes the rows of the edition given to Build from
// the step's target: connect, delete, commit; roll back after a failure;
// always disconnect.
#pragma once

#include "ZQabsBVCommandList.h"

class ZQPurgeCommandList : public ZQabsBVCommandList {
public:
    ZQPurgeCommandList();
    ~ZQPurgeCommandList() override;

    int GetCommandListType() const override;
    ZQSTRING GetShortName() const override;
};
