// ZQPromoteCompositeCommandList: the promotion of a step whose source is its target's
// database: one connection, to the target; the target table with its grants,
// the insert prepared; commit, or roll back after a failure; always disconnect.
// The target table is created (with its grants) only when the step creates
// it and it has not been created yet: both constructor flags 0.
#pragma once

#include "ZQabsBVCommandList.h"

class ZQPromoteCompositeCommandList : public ZQabsBVCommandList {
public:
    // noCreate: 1 when the step does not create its target table;
    // tableCreated: the table's created flag.
    ZQPromoteCompositeCommandList(int noCreate, int tableCreated);
    ~ZQPromoteCompositeCommandList() override;

    int GetCommandListType() const override;
    ZQSTRING GetShortName() const override;
};
