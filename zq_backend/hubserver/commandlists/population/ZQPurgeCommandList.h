// ZQPurgeCommandList: deletes the rows of the edition given to Build from
// the step's target: connect, delete, commit; roll back after a failure;
// always disconnect. Its data command is the delete: its reply carries the
// rows the agent removed.
#pragma once

#include "ZQabsBVCommandList.h"

class ZQDeleteEditionCommand;

class ZQPurgeCommandList : public ZQabsBVCommandList {
public:
    ZQPurgeCommandList();
    ~ZQPurgeCommandList() override;

    int GetCommandListType() const override;
    ZQSTRING GetShortName() const override;
    const ZQabsCommand* GetDataCommand() const override;

private:
    ZQDeleteEditionCommand* deleteCommand;
};
