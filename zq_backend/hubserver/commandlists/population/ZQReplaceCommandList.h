// ZQReplaceCommandList: the replacement of an edition's content of a step
// that reads an ODBC source: connect to the target and the source, delete
// the rows of the edition being populated (also when nothing else goes)
// and of the editions that go, select and fetch-and-insert without a row
// limit or commit row count (the data command), commit, roll back after a
// failure, disconnect both.
#pragma once

#include "ZQabsBVCommandList.h"

class ZQFetchAndInsertCommand;

class ZQReplaceCommandList : public ZQabsBVCommandList {
public:
    explicit ZQReplaceCommandList(const EditionList& editionsToDelete);
    ~ZQReplaceCommandList() override;

    int GetCommandListType() const override;
    ZQSTRING GetShortName() const override;
    void LogStatistics(unsigned long elapsedSeconds, ZQRC& result) override;
    const ZQabsCommand* GetDataCommand() const override;

protected:
    ZQFetchAndInsertCommand* dataCommand = nullptr;
};
