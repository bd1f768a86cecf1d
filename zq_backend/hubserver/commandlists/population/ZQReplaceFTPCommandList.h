// ZQReplaceFTPCommandList: the replacement of an edition's content of a
// step that reads a file fetched by FTP: the FTP population's opening, the
// deletion of the current edition's rows (also when nothing else goes) and
// of the editions that go, the select and the insert without a row limit or
// commit row count (the data command), the commit, the rollback after a
// failure, both disconnects and always the deletion of the local copy.
#pragma once

#include "ZQabsBVCommandList.h"

class ZQFetchAndInsertCommand;

class ZQReplaceFTPCommandList : public ZQabsBVCommandList {
public:
    explicit ZQReplaceFTPCommandList(const EditionList& editionsToDelete);
    ~ZQReplaceFTPCommandList() override;

    int GetCommandListType() const override;
    ZQSTRING GetShortName() const override;
    void LogStatistics(unsigned long elapsedSeconds, ZQRC& result) override;
    const ZQabsCommand* GetDataCommand() const override;

protected:
    ZQFetchAndInsertCommand* dataCommand = nullptr;
};
