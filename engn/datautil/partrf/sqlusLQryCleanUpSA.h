// The load clean-up sub-agent ("kvtllqcl", sub-request 9) and the load
// restart-state sub-agent ("kvtlflrd", sub-request 2): on one node they
// delete the files a finished or terminated load left for a table, and
// tell whether the table's load there can be restarted. Every name is
// built from the table's ids on this node; the path a clean-up request
// carries is never used.
#pragma once

#include <stdint.h>

#include "sqluCSection.h"
#include "sqlusReadFileSA.h"
#include "sqlusSmallSections.h"
#include "sqlusSubAgent.h"

// The clean-up kinds, one word each in the request.
#define SQLUS_CU_KINDS 6
#define SQLUS_CU_COORD 0
#define SQLUS_CU_PREP 1
#define SQLUS_CU_PART 2
#define SQLUS_CU_MSG 3
#define SQLUS_CU_COORD_SUBAGENTS 4
#define SQLUS_CU_COORD_OTHER 5
// In a kind word: the name comes from the load's location file.
#define SQLUS_CU_FROM_LOCATION 0x2u

class sqlusCleanupRequest final : public sqluCSection {
public:
    void iResetMembers() override;
    int iAddPart1(sqluSectionEntryList* list) override;

    uint16_t tableSpaceId = 0;
    uint16_t tableId = 0;
    char path[SQLUS_RF_PATH_SIZE] = {};
    uint32_t kinds[SQLUS_CU_KINDS] = {};
};

class sqlusLQryCleanUpSA final : public sqlusSubAgent {
public:
    int run() override;
    int finish() override;

    sqlusCleanupRequest request;
    sqlusWordSection reply;

private:
    // One kind's file deleted: 0, or the failure (a missing file is none).
    int deleteKind(int kind, uint32_t word);
};

class sqlusRestartStateRequest final : public sqluCSection {
public:
    void iResetMembers() override { tableSpaceId = tableId = 0; }
    int iAddPart1(sqluSectionEntryList* list) override;
    uint32_t tableSpaceId = 0;
    uint32_t tableId = 0;
};

class sqlusRestartStateReply final : public sqluCSection {
public:
    void iResetMembers() override { state = ' '; }
    int iAddPart1(sqluSectionEntryList* list) override { return addEntry(list, 1, &state); }
    char state = ' ';
};

class sqlusRestartStateSA final : public sqlusSubAgent {
public:
    int run() override;
    int finish() override;

    sqlusRestartStateRequest request;
    sqlusRestartStateReply reply;
};

int sqlusLQryCleanUpSAFactory(SQLO_MEM_POOL pool, sqle_agent_privatecb* agent, const sqlusSubAgentKind* kind,
                              sqlusSubAgent** subAgent);
int sqlusRestartStateSAFactory(SQLO_MEM_POOL pool, sqle_agent_privatecb* agent, const sqlusSubAgentKind* kind,
                               sqlusSubAgent** subAgent);
