// ProgMig: one row of an older release's program table prefix.PROGFUNC,
// which kept a program's whole parameter string and its program kind as
// texts in the row, read for the migration to the current layout and
// written back once the migration has marked it. The steps that use the
// program are the sources of its relationship rows.
//
// The list reads the old table of the schema its caller names, over the
// caller's connection; a row is written back where it was read from. A
// missing old table is the database's "not found" (secondary code -204).
// A row's fields start empty for every row read: a NULL column leaves its
// field empty, never the previous row's value.
//
// Not thread-safe.
#pragma once

#include <memory>

#include "DIRBase.h"
#include "ListFrame.h"
#include "ProgType.h"
#include "RelationCollection.h"
#include "ZQOdbcConnect.h"
#include "ZQRC.h"
#include "ZQSTRING.h"
#include "rowcolumns.h"

// The row buffer of an old program row: progParms, progType, funcName, userid.
class BusinessView;

struct MIGCols_t : rowcol::RowBuffer {
    MIGCols_t();
};

class ProgMig : public DIRBase {
public:
    ProgMig();
    ~ProgMig() override;
    ProgMig(const ProgMig&) = delete;
    ProgMig& operator=(const ProgMig&) = delete;

    // Opens the list of every row of prefix.progfunc over connect (a list
    // still open is dropped), in the order of their ids, and loads the
    // first; 3142 when there is none.
    ZQRC listFirst(ZQOdbcConnect* connect, const ZQSTRING& prefix);
    // 3116 no list open; 3142 at the end.
    ZQRC listNext();
    // The row of the id in the old table of the configured schema; 3142
    // (tokens "ProgMig", the id) when there is none.
    ZQRC retrieveId(DIRId& ID);
    // Writes the common columns, progParms, funcName and userid back to the
    // row it was read from: 3104 while no row is held, 3119 when the row
    // changed since.
    ZQRC update();

    ZQSTRING getProgParms() const { return progParms; }
    ProgramType getProgType() const { return progType; }
    ZQSTRING getFuncName() const { return funcName; }
    ZQSTRING getUserid() const { return userid; }
    bool isValid() const { return valid; }

    // The step the program populates, the step that triggers it; null when none.
    BusinessView* getBusinessViewAGFN(ZQRC& rc);
    BusinessView* getBusinessViewTRIG(ZQRC& rc);
    // The steps the program is triggered from.
    RelationCollection<BusinessView>* getTriggeredBVList() { return &triggeredFrom; }

    // "PROG_DLL", "PROG_CMD", "PROG_EXE", "PROG_NOTSET"; "None" for any other.
    static ZQSTRING ProgramTypeToString(const ProgramType ienum);
    // The first three texts exactly (case counts) give 0, 1, 2; any other 3.
    static ProgramType ProgramTypeFromString(const ZQSTRING& s);

private:
    // After the opening of the select of table on the connection (opened:
    // its outcome), the first row; 3142 (method, endTokens) when none came.
    ZQRC firstRow(ZQOdbcConnect& connection, const ZQSTRING& table, ZQRC opened, const char* method,
                  const FailureTokens& endTokens);
    // Fetches the next row of the open select into the object, its fields
    // emptied first; 1 with a row.
    int nextRow(ZQRC& rc);
    void closeList();

    ZQSTRING progParms;
    ProgramType progType = PROG_NOTSET;
    ZQSTRING funcName;
    ZQSTRING userid;
    bool valid = false;
    // The open list and its row buffer, declared before it: the statement goes first.
    std::unique_ptr<MIGCols_t> row;
    qmd::ListCursor list;
    // Where the row held was read: update writes it back there.
    ZQOdbcConnect* rowConnection = nullptr;
    ZQSTRING rowTable;
    RelationCollection<BusinessView> populatedStep{this, "BV_TO_AggregFunc", 1,
                                                   BusinessViewType, 1};
    RelationCollection<BusinessView> triggeringStep{this, "BV_TO_TrigFunc", 1, BusinessViewType, 1};
    RelationCollection<BusinessView> triggeredFrom{this, "BV_TO_TriggeredFrom", 1,
                                                   BusinessViewType, 0};
};
