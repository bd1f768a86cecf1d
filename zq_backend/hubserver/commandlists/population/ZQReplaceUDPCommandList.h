// ZQReplaceUDPCommandList: the replacement of an edition's content of a
// step run by a warehouse program. Unless the run type is 3, the rows of
// the edition being replaced are deleted and committed first, on a
// connection of their own; then the program runs with no parent step
// ("0000000000", 0), a stored procedure between a connect to its database
// and a disconnect; unless the run type is 3, the editions that go are
// deleted and committed after it, again on a connection of their own.
#pragma once

#include "ZQabsBVCommandList.h"

class ZQReplaceUDPCommandList : public ZQabsBVCommandList {
public:
    ZQReplaceUDPCommandList(const EditionList& editionsToDelete, int runType, int programType);
    ~ZQReplaceUDPCommandList() override;

    int GetCommandListType() const override;
    ZQSTRING GetShortName() const override;

private:
    // Commit, roll back after a failure, always disconnect from the target.
    void appendCommitAndDisconnect();
};
