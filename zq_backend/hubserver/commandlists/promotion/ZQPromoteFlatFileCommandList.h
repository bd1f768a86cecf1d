// ZQPromoteFlatFileCommandList: the promotion of a step that reads a flat
// file on the LAN: describe the file's columns, connect to the target and
// to the file, create the target table with its grants (only when the step
// creates it and it does not exist yet), prepare the insert and the
// select, commit, roll back after a failure, disconnect both.
#pragma once

#include "ZQabsBVCommandList.h"

class ZQPromoteFlatFileCommandList : public ZQabsBVCommandList {
public:
    ZQPromoteFlatFileCommandList(int noCreate, int tableCreated);
    ~ZQPromoteFlatFileCommandList() override;

    int GetCommandListType() const override;
    ZQSTRING GetShortName() const override;
};
