// ZQAlterFTPCommandList: the alteration of the target table of a step that
// reads a flat file copied by FTP: copy the file to the agent, describe its
// columns, connect to the target and to the copy, alter, prepare the insert
// and the select again, commit, roll back after a failure, disconnect
// both, and delete the agent's copy last, whatever happened, so that no
// copy of the source's data stays on the agent's host.
#pragma once

#include "ZQabsBVCommandList.h"

class ZQAlterFTPCommandList : public ZQabsBVCommandList {
public:
    ZQAlterFTPCommandList();
    ~ZQAlterFTPCommandList() override;

    int GetCommandListType() const override;
    ZQSTRING GetShortName() const override;
};
