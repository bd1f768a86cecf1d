// ZQRunJRSubscriptionCommandList: the run of a replication step: connect
// to the replication control server, activate the subscription, commit
// (rolled back after a failure), run it, disconnect.
#pragma once

#include "ZQabsBVCommandList.h"

class ZQRunJRSubscriptionCommandList : public ZQabsBVCommandList {
public:
    ZQRunJRSubscriptionCommandList();
    ~ZQRunJRSubscriptionCommandList() override;

    int GetCommandListType() const override;
    ZQSTRING GetShortName() const override;
};
