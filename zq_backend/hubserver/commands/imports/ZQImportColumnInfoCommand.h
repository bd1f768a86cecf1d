// ZQImportColumnInfoCommand (code 48, "importColumnsInformation"): asks
// the agent for the columns of the listed tables with their keys: the
// request carries the table list and the filter flag (the agent's to read);
// the reply's input data list, primary key list and foreign key list stay
// in the command's message, and the accessors give copies of them.
#pragma once

#include <cstdint>

#include "RWTValSlist.h"
#include "ZQAttributeData.h"
#include "ZQForeignKeyData.h"
#include "ZQPrimaryKeyData.h"
#include "ZQTableNameData.h"
#include "ZQabsIRCommand.h"

class ZQImportColumnInfoCommand : public ZQabsIRCommand {
public:
    // The filter flag comes between the two modes, as the lists pass it.
    ZQImportColumnInfoCommand(const RWTValSlist<ZQTableNameData>& tables, int executionType, int filterFlag,
                              int isEssential);
    ~ZQImportColumnInfoCommand() override;

    int GetCommandType() const override;
    // The base's header, the table list, code 48 and the filter flag.
    ZQRC FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) override;

    RWTValSlist<ZQAttributeData> GetColumnData() const { return agentMessage.InputDataList; }
    RWTValSlist<ZQPrimaryKeyData> GetPrimaryKeyData() const { return agentMessage.PrimaryKeyList; }
    RWTValSlist<ZQForeignKeyData> GetForeignKeyData() const { return agentMessage.ForeignKeyList; }
    std::int32_t GetFilterFlag() const { return filterFlag; }

protected:
    RWTValSlist<ZQTableNameData> tableList;
    std::int32_t filterFlag;
};
