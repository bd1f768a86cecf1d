// ZQCompositeCommandList: the population of an edition of a composite
// step, computed inside its target database: one connection (to the
// target), the deletions of the editions that go, one select-and-insert
// (the data command), the commit, the rollback after a failure and the
// disconnect.
#pragma once

#include "ZQabsBVCommandList.h"

class ZQSelectAndInsertCommand;

class ZQCompositeCommandList : public ZQabsBVCommandList {
public:
    explicit ZQCompositeCommandList(const EditionList& editionsToDelete);
    ~ZQCompositeCommandList() override;

    int GetCommandListType() const override;
    ZQSTRING GetShortName() const override;
    void LogStatistics(unsigned long elapsedSeconds, ZQRC& result) override;
    const ZQabsCommand* GetDataCommand() const override;

protected:
    ZQSelectAndInsertCommand* dataCommand = nullptr;
};
