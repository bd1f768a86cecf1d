// ZQPromoteUDPCommandList: the promotion of a step run by a warehouse
// program: when the step creates its target table and the table does not
// exist yet, connect to the target, create the table and grant its
// privileges, have a stored procedure prepared (program type 4), commit,
// roll back after a failure, disconnect; otherwise the list is empty.
#pragma once

#include "ZQabsBVCommandList.h"

class ZQPromoteUDPCommandList : public ZQabsBVCommandList {
public:
    ZQPromoteUDPCommandList(int programType, int noCreate, int tableCreated);
    ~ZQPromoteUDPCommandList() override;

    int GetCommandListType() const override;
    ZQSTRING GetShortName() const override;
};
