// ZQRemoveAliasCommandList: removes the named alias of a step from its
// target: connect, remove, commit; roll back after a failure; always
// disconnect.
#pragma once

#include "ZQabsBVCommandList.h"

class ZQRemoveAliasCommandList : public ZQabsBVCommandList {
public:
    explicit ZQRemoveAliasCommandList(const ZQSTRING& aliasName);
    ~ZQRemoveAliasCommandList() override;

    int GetCommandListType() const override;
    ZQSTRING GetShortName() const override;
};
