// ZQAlterCommandList: the alteration of the target table of a step that
// reads another database: connect to the target and the source, alter the
// table, prepare the insert and the select again, commit, roll back after
// a failure, disconnect both.
#pragma once

#include "ZQabsBVCommandList.h"

class ZQAlterCommandList : public ZQabsBVCommandList {
public:
    ZQAlterCommandList();
    ~ZQAlterCommandList() override;

    int GetCommandListType() const override;
    ZQSTRING GetShortName() const override;
};
