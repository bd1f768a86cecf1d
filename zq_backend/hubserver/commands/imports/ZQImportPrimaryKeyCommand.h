// ZQImportPrimaryKeyCommand (code 33, "importPrimaryKey"): asks the agent
// for the primary keys of the tables that the key list names (each record's
// table names); the reply's primary key list, one record per key column,
// stays in the command's message.
#pragma once

#include "RWTValSlist.h"
#include "ZQPrimaryKeyData.h"
#include "ZQabsIRCommand.h"

class ZQImportPrimaryKeyCommand : public ZQabsIRCommand {
public:
    ZQImportPrimaryKeyCommand(const RWTValSlist<ZQPrimaryKeyData>& keys, int executionType, int isEssential);
    ~ZQImportPrimaryKeyCommand() override;

    int GetCommandType() const override;
    // The base's header, code 33 and the key list (the message's emptied first).
    ZQRC FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) override;

protected:
    RWTValSlist<ZQPrimaryKeyData> keyList;
};
