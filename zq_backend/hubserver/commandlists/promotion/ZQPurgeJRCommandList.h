// ZQPurgeJRCommandList: the purge of a replication step: on the
// replication control server and the source, the step's subscription
// deleted and committed (rolled back after a failure), both disconnected;
// then, when the warehouse creates the step's target table, that table
// dropped on the target, committed, rolled back after a failure,
// disconnected. The second integer is taken and not read.
#pragma once

#include "ZQabsBVCommandList.h"

class ZQPurgeJRCommandList : public ZQabsBVCommandList {
public:
    ZQPurgeJRCommandList(int noTargetCreation, int unused);
    ~ZQPurgeJRCommandList() override;

    int GetCommandListType() const override;
    ZQSTRING GetShortName() const override;
};
