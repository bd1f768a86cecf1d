// ZQDeleteJRSubscriptionCommandList: deletes a replication step's
// subscription: on the replication control server and the source, the
// deletion, committed and rolled back after a failure; always both
// disconnected.
#pragma once

#include "ZQabsBVCommandList.h"

class ZQDeleteJRSubscriptionCommandList : public ZQabsBVCommandList {
public:
    ZQDeleteJRSubscriptionCommandList();
    ~ZQDeleteJRSubscriptionCommandList() override;

    int GetCommandListType() const override;
    ZQSTRING GetShortName() const override;
};
