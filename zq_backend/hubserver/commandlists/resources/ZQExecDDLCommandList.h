// ZQExecDDLCommandList: runs one DDL statement on a warehouse target:
// connect, the statement, then with the commit flag set the commit (rolled
// back after a failure); with the flag 0 a rollback that always runs, so
// that even a successful statement is undone (a trial run); always the
// disconnect.
#pragma once

#include "ZQabsIRCommandList.h"

class ZQExecDDLCommandList : public ZQabsIRCommandList {
public:
    ZQExecDDLCommandList(const ZQSTRING& ddlStatement, int commitFlag);
    ~ZQExecDDLCommandList() override;

    int GetCommandListType() const override;
    ZQSTRING GetShortName() const override;
};
