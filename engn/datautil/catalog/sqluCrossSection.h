// The column map of a load from a cursor or through the CLI onto its target
// table, one section of the request: the longest transfer row, the LOB
// columns that travel as locators, the statement, per mapped column its
// fixed transfer length, its copy flag, its source position and its index,
// and the node the cursor runs on. Two passes: the seven words, then the
// statement and the arrays (the copy flags stay on the building side).
// `init` (cursorload/sqlulxldc.cpp) builds the map from the cursor.
#pragma once

#include <stdint.h>

#include "sqlca.h"
#include "sqluCSection.h"

class sqluNodeArray;
class LdReqDesc;
struct sqle_agent_privatecb;

// What a receiver takes: the table's columns, a statement up to 2 MiB.
#define SQLU_CROSS_MAX_COLUMNS 1012
#define SQLU_CROSS_MAX_STATEMENT (2 << 20)

class sqluCrossSection final : public sqluCTwoPartSection {
public:
    using sqluCTwoPartSection::init;
    // Builds the map for the load's cursor (or CLI rows): 0 or the error,
    // the SQLCODE in `ca`; the temporaries are freed on every path.
    int init(SQLO_MEM_POOL pool, LdReqDesc* request, struct sqle_agent_privatecb* agent, struct sqlca* ca);
    // The four arrays freed.
    int iTermMembersArrays();
    // The node array child, made when absent and owned by the section: 0
    // or the pool's code.
    int ensureNodeArray();

    int iInitMembers(SQLO_MEM_POOL pool) override;
    void iResetMembers() override;
    int iTermMembers() override;
    int iAddPart1(sqluSectionEntryList* list) override;
    int iPreparePart2(uint32_t flags) override;
    int iAddPart2(sqluSectionEntryList* list) override;
    int iAfterPart2(uint32_t flags) override;

    int32_t rowLength = 0;
    int32_t locatorColumns = 0;
    int32_t locatorBuffer = 0;
    int32_t columnCount = 0;
    int32_t statementLength = 0;
    int32_t tableSpaceId = 0;
    int32_t tableId = 0;
    char* statement = nullptr;
    int32_t* fixedLengths = nullptr;
    int32_t* copyFlags = nullptr;
    int32_t* sourcePositions = nullptr;
    int32_t* columnIndexes = nullptr;
    sqluNodeArray* nodeArray = nullptr;

private:
    // The node array's link: the array this section makes is its own and
    // goes when the section ends, as one received with it does.
    sqluCSectionLink* m_nodeArrayLink = nullptr;
};

class sqluTableInfo;
// The locator part of a partitioned load's transfer buffer for `columns`
// mapped columns of which `locators` travel as locators.
int32_t sqluCrossLocatorBuffer(int32_t columns, int32_t locators, const sqluTableInfo* info);
