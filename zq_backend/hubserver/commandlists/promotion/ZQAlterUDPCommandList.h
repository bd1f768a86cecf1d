// ZQAlterUDPCommandList: the alteration of the target table of a step run
// by a warehouse program: connect to the target, alter, commit, roll back
// after a failure, disconnect.
#pragma once

#include "ZQabsBVCommandList.h"

class ZQAlterUDPCommandList : public ZQabsBVCommandList {
public:
    ZQAlterUDPCommandList();
    ~ZQAlterUDPCommandList() override;

    int GetCommandListType() const override;
    ZQSTRING GetShortName() const override;
};
