// ZQabsInsertCommand: the base of the commands that carry a step's INSERT
// for an edition (its date and edition tokens replaced) with the columns
// that the step's maps write (commandcolumns.h): fetch and insert and prepare
// insert statement. Build needs the step and the edition: 7006 when the
// INSERT cannot be produced, 7021 when a map's output column cannot be read
// or a map other than a token map has none, and 7020 after that or when
// the map list cannot be read.
#pragma once

#include "RWTValSlist.h"
#include "ZQAttributeData.h"
#include "ZQabsCommand.h"

class ZQabsInsertCommand : public ZQabsCommand {
public:
    ZQabsInsertCommand(int executionType, int isEssential);
    ~ZQabsInsertCommand() override;

    ZQRC Build(BusinessView* step, ZQBusinessEdition* edition) override;

    const ZQSTRING& GetSQLText() const { return sqlText; }
    const RWTValSlist<ZQAttributeData>& GetColumnList() const { return columnList; }

protected:
    ZQSTRING sqlText;
    RWTValSlist<ZQAttributeData> columnList;
};
