// ZQPromoteCommandList: the promotion of a step that reads another
// database: connect to the target and the source, create the target table
// with its grants (only when the step creates it and it does not exist
// yet), prepare the insert and the select, commit, roll back after a
// failure, disconnect both.
#pragma once

#include "ZQabsBVCommandList.h"

class ZQPromoteCommandList : public ZQabsBVCommandList {
public:
    ZQPromoteCommandList(int noCreate, int tableCreated);
    ~ZQPromoteCommandList() override;

    int GetCommandListType() const override;
    ZQSTRING GetShortName() const override;
};
