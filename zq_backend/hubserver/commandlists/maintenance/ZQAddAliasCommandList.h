// ZQAddAliasCommandList: adds the named alias of a step on its target:
// connect, add, commit; roll back after a failure; always disconnect.
#pragma once

#include "ZQabsBVCommandList.h"

class ZQAddAliasCommandList : public ZQabsBVCommandList {
public:
    explicit ZQAddAliasCommandList(const ZQSTRING& aliasName);
    ~ZQAddAliasCommandList() override;

    int GetCommandListType() const override;
    ZQSTRING GetShortName() const override;
};
