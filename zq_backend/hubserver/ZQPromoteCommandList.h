// ZQPromoteCommandList: the promotion of a step whose source is another database: connect to the target
// and the source, create the target table with its grants, prepare the
// insert and the select; commit, or roll back after a failure; always disconnect.
// The target table is created (with its grants) only when the step creates
// it and it has not been created yet: both constructor flags 0.
#pragma once

#include "ZQabsBVCommandList.h"

class ZQPromoteCommandList : public ZQabsBVCommandList {
public:
    // noCreate: 1 when the step does not create its target table;
    // tableCreated: the table's created flag.
    ZQPromoteCommandList(int noCreate, int tableCreated);
    ~ZQPromoteCommandList() override;

    int GetCommandListType() const override;
    ZQSTRING GetShortName() const override;
};
