// ZQPromoteUDPCommandList: the promotion of a step whose work is a warehouse
// program: connect to the target, create the target table with its grants,
// for a stored procedure prepare it; commit, or roll back after a failure;
// always disconnect. Empty when the step does not create its target table
// or the table has been created already.
#pragma once

#include "ZQabsBVCommandList.h"

class ZQPromoteUDPCommandList : public ZQabsBVCommandList {
public:
    // programType: the type of the step's program; noCreate: 1 when the step
    // does not create its target table; tableCreated: the table's created flag.
    ZQPromoteUDPCommandList(int programType, int noCreate, int tableCreated);
    ~ZQPromoteUDPCommandList() override;

    int GetCommandListType() const override;
    ZQSTRING GetShortName() const override;
};
