// ZQPromoteFTPCommandList: the promotion of a step that reads a flat file
// copied by FTP: copy the file to the agent, describe its columns, connect
// to the target and to the copy, create the target table with its grants
// (only when the step creates it and it does not exist yet), prepare the
// insert and the select, commit, roll back after a failure, disconnect
// both, and delete the agent's copy last, whatever happened, so that no
// copy of the source's data stays on the agent's host.
#pragma once

#include "ZQabsBVCommandList.h"

class ZQPromoteFTPCommandList : public ZQabsBVCommandList {
public:
    ZQPromoteFTPCommandList(int noCreate, int tableCreated);
    ~ZQPromoteFTPCommandList() override;

    int GetCommandListType() const override;
    ZQSTRING GetShortName() const override;
};
