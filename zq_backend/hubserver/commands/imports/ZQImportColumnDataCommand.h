// ZQImportColumnDataCommand (code 17, "importColumns"): asks the agent for
// the columns of the listed tables of a source: the request's table list
// names them; the reply's input data list (one record per column) stays in
// the command's message, where its list reads it.
#pragma once

#include "RWTValSlist.h"
#include "ZQTableNameData.h"
#include "ZQabsIRCommand.h"

class ZQImportColumnDataCommand : public ZQabsIRCommand {
public:
    ZQImportColumnDataCommand(const RWTValSlist<ZQTableNameData>& tables, int executionType, int isEssential);
    ~ZQImportColumnDataCommand() override;

    int GetCommandType() const override;
    // The base's header, the table list and code 17.
    ZQRC FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) override;

protected:
    RWTValSlist<ZQTableNameData> tableList;
};
