// ZQPromoteJRCommandList: the promotion of a replication step: on the
// replication control server and the source, the step's subscription
// deleted and made anew, committed (rolled back after a failure), both
// disconnected; then on the target, when the warehouse creates the target
// table and the target has no sub-type, the table created with its index
// statement (when there is one), committed and rolled back after a failure;
// always the target disconnected. The second integer is taken and not read.
#pragma once

#include "ZQabsBVCommandList.h"

class ZQPromoteJRCommandList : public ZQabsBVCommandList {
public:
    ZQPromoteJRCommandList(int noTargetCreation, int unused, ZQSTRING indexStatement, int targetSubType);
    ~ZQPromoteJRCommandList() override;

    int GetCommandListType() const override;
    ZQSTRING GetShortName() const override;
};
