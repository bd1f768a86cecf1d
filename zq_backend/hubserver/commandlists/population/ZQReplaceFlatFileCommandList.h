// ZQReplaceFlatFileCommandList: the replacement of an edition's content of
// a step that reads a flat file on the network: the flat-file population's
// opening, the deletion of the current edition's rows (also when nothing
// else goes) and of the editions that go, the select and the insert without
// a row limit or commit row count (the data command), the commit, the
// rollback after a failure, both disconnects and always the source's
// post-access command.
#pragma once

#include "ZQabsBVCommandList.h"

class ZQFetchAndInsertCommand;

class ZQReplaceFlatFileCommandList : public ZQabsBVCommandList {
public:
    explicit ZQReplaceFlatFileCommandList(const EditionList& editionsToDelete);
    ~ZQReplaceFlatFileCommandList() override;

    int GetCommandListType() const override;
    ZQSTRING GetShortName() const override;
    void LogStatistics(unsigned long elapsedSeconds, ZQRC& result) override;
    const ZQabsCommand* GetDataCommand() const override;

protected:
    ZQFetchAndInsertCommand* dataCommand = nullptr;
};
