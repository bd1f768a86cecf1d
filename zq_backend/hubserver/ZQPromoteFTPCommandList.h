// ZQPromoteFTPCommandList: the promotion of a step that reads a flat file copied by
// FTP: the copy made and described, connect to the target and the copy, the
// target table with its grants, insert and select prepared; commit, or roll
// back after a failure; always disconnect, then always delete the copy.
// The target table is created (with its grants) only when the step creates
// it and it has not been created yet: both constructor flags 0.
#pragma once

#include "ZQabsBVCommandList.h"

class ZQPromoteFTPCommandList : public ZQabsBVCommandList {
public:
    // noCreate: 1 when the step does not create its target table;
    // tableCreated: the table's created flag.
    ZQPromoteFTPCommandList(int noCreate, int tableCreated);
    ~ZQPromoteFTPCommandList() override;

    int GetCommandListType() const override;
    ZQSTRING GetShortName() const override;
};
