// ZQImportForeignKeyCommand (code 34, "importForeignKeys"): asks the agent
// for the foreign keys of the tables that the key list names (each record's
// foreign-key table names); the reply's foreign key list, one record per
// column pair, stays in the command's message.
#pragma once

#include "RWTValSlist.h"
#include "ZQForeignKeyData.h"
#include "ZQabsIRCommand.h"

class ZQImportForeignKeyCommand : public ZQabsIRCommand {
public:
    ZQImportForeignKeyCommand(const RWTValSlist<ZQForeignKeyData>& keys, int executionType, int isEssential);
    ~ZQImportForeignKeyCommand() override;

    int GetCommandType() const override;
    // The base's header, code 34 and the key list (the message's emptied first).
    ZQRC FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) override;

protected:
    RWTValSlist<ZQForeignKeyData> keyList;
};
