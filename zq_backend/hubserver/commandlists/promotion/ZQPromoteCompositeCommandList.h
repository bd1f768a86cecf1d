// ZQPromoteCompositeCommandList: the promotion of a step whose source is
// the target's own database: one connection, to the target; create the
// target table with its grants (only when the step creates it and it does
// not exist yet), prepare the insert, commit, roll back after a failure,
// disconnect.
#pragma once

#include "ZQabsBVCommandList.h"

class ZQPromoteCompositeCommandList : public ZQabsBVCommandList {
public:
    ZQPromoteCompositeCommandList(int noCreate, int tableCreated);
    ~ZQPromoteCompositeCommandList() override;

    int GetCommandListType() const override;
    ZQSTRING GetShortName() const override;
};
