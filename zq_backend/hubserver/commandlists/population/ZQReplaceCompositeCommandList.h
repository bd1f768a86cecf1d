// ZQReplaceCompositeCommandList: the replacement of an edition's content
// of a step whose source and target are one database: one connection, the
// deletion of the current edition's rows and of the editions that go, one
// select-and-insert (the data command), commit, roll back after a failure,
// disconnect.
#pragma once

#include "ZQabsBVCommandList.h"

class ZQSelectAndInsertCommand;

class ZQReplaceCompositeCommandList : public ZQabsBVCommandList {
public:
    explicit ZQReplaceCompositeCommandList(const EditionList& editionsToDelete);
    ~ZQReplaceCompositeCommandList() override;

    int GetCommandListType() const override;
    ZQSTRING GetShortName() const override;
    void LogStatistics(unsigned long elapsedSeconds, ZQRC& result) override;
    const ZQabsCommand* GetDataCommand() const override;

protected:
    ZQSelectAndInsertCommand* dataCommand = nullptr;
};
