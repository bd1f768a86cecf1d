// The load request descriptor (`LdReqDesc`): the load request as the load
// passes it around and ships it to the partitioned load's sub-agents: the
// target's schema and table, the caller's sqlca, a few request words, and
// nine children: two media lists, the member section, the load parameter
// object, the catalog information, the file type modifiers, the cursor's
// column map, the code pages and the sort (data control) section. A
// two-part section: the words and lengths in part 1, the two names in
// part 2.
#pragma once

#include <stdint.h>

#include "sqlca.h"
#include "sqle.h"
#include "sqluCSection.h"
#include "sqlucodepage.h"

class sqluMediaSection;
class sqluReqDescSection;
class sqluLoadParms;
class sqluTableInfo;
class sqluModifierSection;
class sqluCrossSection;
class sqluCodePageSection;
class sqluDataControlInfo;
struct sqle_agent_privatecb;
struct sqlusPartSAArgs;
struct sqlusLoadSAArgs;

#define SQLU_LDREQDESC_EYE "LdReqDesc"
#define SQLU_LDREQDESC_PROBE "ReqDesc"

// The load request's triplets before its load parameters (base 45): the
// caller's sqlca, the target's schema and table (NUL-terminated texts), the
// action character, request words A and B, request value E (6 bytes; only
// a triplet of 6 bytes or more gives it), the home node (16-bit), and two
// media lists (letter, count, entries) at 8 and 11.
#define SQLU_LDREQ_SQLCA 0
#define SQLU_LDREQ_SCHEMA 1
#define SQLU_LDREQ_TABLE 2
#define SQLU_LDREQ_ACTION 3
#define SQLU_LDREQ_WORD_A 4
#define SQLU_LDREQ_WORD_B 5
#define SQLU_LDREQ_VALUE_E 6
#define SQLU_LDREQ_HOME_NODE 7
#define SQLU_LDREQ_MEDIA_B 8
#define SQLU_LDREQ_MEDIA_A 11
#define SQLU_LDREQ_PARMS_BASE 45
// The longest name a request gives.
#define SQLU_LDREQ_MAX_NAME 128

// What the load driver's context says of the table when the engine gave
// it (a load the engine itself runs): its pool and object, and the load
// word the load sub-agents carry.
struct sqluLoadContext {
    int32_t engineTable;
    int32_t poolId;
    int32_t objectId;
    int32_t loadWord;
};

// Room of a LOB file base name, its terminating zero included.
#define SQLU_LOB_FILE_BASE_SIZE 256

class LdReqDesc final : public sqluCTwoPartSection {
public:
    LdReqDesc();

    // Prepares an existing descriptor for `pool`: 1.
    int reset(SQLO_MEM_POOL pool, int32_t resetFlag);
    // resetBlock, then the nine children released (those it made) and their
    // addresses cleared.
    void clearMembers();
    // The names and the load parameters from one code page to another
    // (the schema padded to 8 with blanks): 0 or the converter's code.
    int convertCodepage(uint32_t from, uint32_t to, struct sqlca* ca);
    // destroy; `*code` its code; 1 when it was 0.
    int release(int32_t* code);

    // The nine create operations: the child made from the pool when absent
    // and owned by its link. 0 or the allocation's code.
    int createMediaB();
    int createMediaA();
    int createMembers();
    int createLoadParms();
    int createTableInfo();
    int createModifiers();
    int createCross();
    int createCodePages();
    int createSort();

    // The argument blocks of the partitioned load's sub-agents.
    int fillPartArgs(void* callerSection, const void* mapFileArgument, uint32_t partitioningFlags,
                     sqluTableInfo* info, sqlusPartSAArgs* args);
    int fillLoadArgs(void* coordinatorSection, sqluMediaSection* media, const sqluLoadContext* context,
                     sqlusLoadSAArgs* args);

    // Ends the tree; the children it made or received go with it.
    int term() override;
    int iInitMembers(SQLO_MEM_POOL pool) override;
    void iResetMembers() override;
    int iTermMembers() override;
    int iBeforePart1(uint32_t flags) override;
    int iAddPart1(sqluSectionEntryList* list) override;
    int iPreparePart2(uint32_t flags) override;
    int iAddPart2(sqluSectionEntryList* list) override;
    int iAfterPart2(uint32_t flags) override;

    char eyeCatcher[12];
    int32_t initialised = 0;
    char* schema = nullptr;
    char* table = nullptr;
    uint32_t requestWordA = 0;
    char action = 0;
    uint32_t requestWordB = 0;
    uint16_t requestWordC = 0;
    uint8_t requestValueE[6] = {};
    sqluMediaSection* mediaA = nullptr;
    sqluMediaSection* mediaB = nullptr;
    sqluReqDescSection* members = nullptr;
    sqluLoadParms* loadParms = nullptr;
    sqluTableInfo* tableInfo = nullptr;
    sqluModifierSection* modifiers = nullptr;
    sqluCrossSection* cross = nullptr;
    sqluCodePageSection* codePages = nullptr;
    sqluDataControlInfo* sort = nullptr;
    int16_t homeNode = 0;
    struct sqlca requestSqlca {};
    uint32_t schemaLength = 0;
    uint32_t tableLength = 0;
    uint32_t requestWordD = 0;  // the single-partition-mode flag
    // A partitioned load's failure tolerance: 1 or 2, it goes on with the
    // nodes that remain when one fails; any other value stops it.
    uint16_t failureTolerance = 0;

    // Whether the names' buffers are the descriptor's own (part 2 made
    // them, or the build or a conversion did).
    int32_t namesOwned = 0;
    // A partitioned load from a cursor: the base name of the LOB files the
    // coordinator's node wrote the cursor's LOB values into, and that node
    // (empty: no LOB files). Held in memory only; the load sub-agent's
    // request carries them to the loading nodes.
    char lobFileBase[SQLU_LOB_FILE_BASE_SIZE] = {};
    int32_t lobFileNode = 0;

private:
    enum { kMediaB, kMediaA, kMembers, kLoadParms, kTableInfo, kModifiers, kCross, kCodePages, kSort, kLinks };
    sqluCSectionLink* m_links[kLinks] = {};
};

// Builds the descriptor for a load request: 1 when it is complete, 0 when
// it stopped; `*code` 0, 0x20040 (the request sqlca holds the error) or
// the code of sqluSortSelectBuild.
int sqluLdReqDescBuild(LdReqDesc* desc, const sqle_kvtra* request, const sqluLoadContext* context,
                       struct sqle_agent_privatecb* agent, int32_t* code, SQLO_MEM_POOL pool, int32_t resetFlag);
// Fills the descriptor from the request: 0, or 0x20040 with the request
// sqlca set (probe "ReqDesc").
int sqluSortSelectBuild(const sqle_kvtra* request, const sqluLoadContext* context, struct sqle_agent_privatecb* agent,
                        LdReqDesc* desc);
// The first of the partitioning sub-agent's set-up: the node, the range,
// the sections, the partitioning flags and the partition cache: 0 or a
// code.
int sqluPartSAInitCache(LdReqDesc* desc, int16_t node, struct sqle_agent_privatecb* agent, void* coordinatorSection,
                        sqluCodePageSection* codePages, void* callerSection, sqlusPartSAArgs* args);
