// ZQDescribeColumnsCommand (code 12, "describeColumns"): tells the agent
// how the table or file that it is about to read is laid out: one column
// record per column (table name, column name, the ODBC SQL type from the
// column's ODBC type name and text flag, the C type, scale, precision,
// nullable flag and offset; qualifier, remarks and the last number empty)
// in the request's input data list, and the table's file type and
// first-line-names flag in the flat-file fields.
//
// In a step's list Build describes the step's first source table, its
// columns in their sorted order (7027 without a readable source table, 7034
// when its columns cannot be read); in a source's list the table of the id
// given at construction, its columns as the catalogue lists them (7034).
// The reply is judged by its code alone: nothing is read from it.
#pragma once

#include "RWTValSlist.h"
#include "ZQAttributeData.h"
#include "ZQabsIRCommand.h"

class Attribute;
class DataResource;

class ZQDescribeColumnsCommand : public ZQabsIRCommand {
public:
    // For a step's command list.
    ZQDescribeColumnsCommand(int executionType, int isEssential);
    // For a source's command list: the table by its object id.
    ZQDescribeColumnsCommand(int executionType, int isEssential, const ZQSTRING& tableId);
    ~ZQDescribeColumnsCommand() override;

    ZQRC Build(BusinessView* step, ZQBusinessEdition* edition) override;
    ZQRC Build(InformationResource* resource) override;
    int GetCommandType() const override;
    // The base's header, the column records (the message's emptied first)
    // and code 12.
    ZQRC FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) override;

    const RWTValSlist<ZQAttributeData>& GetColumnList() const { return columnList; }
    const ZQSTRING& GetTableId() const { return tableId; }

protected:
    // The record of a column, appended.
    ZQRC appendColumn(const Attribute& column);
    // The table's file type and first-line-names flag in the request.
    void takeFileFields(const DataResource& table);

    RWTValSlist<ZQAttributeData> columnList;
    ZQSTRING tableId;
};
