// ZQAlterTableCommandList: alters a target table (named by its object id)
// on the target that holds it, the list's resource: connect, alter,
// commit; roll back after a failure; always disconnect.
#pragma once

#include "ZQabsIRCommandList.h"

class ZQAlterTableCommandList : public ZQabsIRCommandList {
public:
    explicit ZQAlterTableCommandList(ZQSTRING dataResourceId);
    ~ZQAlterTableCommandList() override;

    int GetCommandListType() const override;
    ZQSTRING GetShortName() const override;
};
