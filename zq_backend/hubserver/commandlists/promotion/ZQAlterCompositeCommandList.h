// ZQAlterCompositeCommandList: the alteration of the target table of a
// step whose source is the target's own database: one connection, to the
// target; alter, prepare the insert again, commit, roll back after a
// failure, disconnect.
#pragma once

#include "ZQabsBVCommandList.h"

class ZQAlterCompositeCommandList : public ZQabsBVCommandList {
public:
    ZQAlterCompositeCommandList();
    ~ZQAlterCompositeCommandList() override;

    int GetCommandListType() const override;
    ZQSTRING GetShortName() const override;
};
