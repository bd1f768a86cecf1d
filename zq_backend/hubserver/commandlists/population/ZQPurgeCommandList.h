// ZQPurgeCommandList: deletes the rows of the edition given to Build from
// the step's target: connect, delete, commit; roll back after a failure;
// always disconnect. After a run, the rows that the agent said its delete
// removed.
#pragma once

#include "ZQabsBVCommandList.h"

class ZQDeleteEditionCommand;

class ZQPurgeCommandList : public ZQabsBVCommandList {
public:
    ZQPurgeCommandList();
    ~ZQPurgeCommandList() override;

    int GetCommandListType() const override;
    ZQSTRING GetShortName() const override;
    // The rows the delete removed, as the agent counted them (0 before it ran).
    int GetRowsDeleted() const;

private:
    ZQDeleteEditionCommand* deleteCommand;
};
