// ZQabsSelectCommand: the base of the commands that carry a step's SELECT
// for an edition (its date and edition tokens replaced) with the columns
// that the step's maps read (commandcolumns.h): select edition and prepare
// select statement. Build needs the step and the edition: 7005 when the
// SELECT cannot be produced, 7022 when a map's input column cannot be read,
// and 7020 after that or when the map list cannot be read.
#pragma once

#include "RWTValSlist.h"
#include "ZQAttributeData.h"
#include "ZQabsCommand.h"

class ZQabsSelectCommand : public ZQabsCommand {
public:
    ZQabsSelectCommand(int executionType, int isEssential);
    ~ZQabsSelectCommand() override;

    ZQRC Build(BusinessView* step, ZQBusinessEdition* edition) override;

    const ZQSTRING& GetSQLText() const { return sqlText; }
    const RWTValSlist<ZQAttributeData>& GetColumnList() const { return columnList; }

protected:
    ZQSTRING sqlText;
    RWTValSlist<ZQAttributeData> columnList;
};
