// ZQPromoteFlatFileCommandList: the promotion of a step that reads a flat file on the
// network: the file's columns described, connect to the target and the file,
// the target table with its grants, insert and select prepared; commit, or
// roll back after a failure; always disconnect.
// The target table is created (with its grants) only when the step creates
// it and it has not been created yet: both constructor flags 0.
#pragma once

#include "ZQabsBVCommandList.h"

class ZQPromoteFlatFileCommandList : public ZQabsBVCommandList {
public:
    // noCreate: 1 when the step does not create its target table;
    // tableCreated: the table's created flag.
    ZQPromoteFlatFileCommandList(int noCreate, int tableCreated);
    ~ZQPromoteFlatFileCommandList() override;

    int GetCommandListType() const override;
    ZQSTRING GetShortName() const override;
};
