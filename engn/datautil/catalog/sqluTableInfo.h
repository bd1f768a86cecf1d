// The catalog information of a load (`sqluTableInfo`): everything the load
// knows of its target table: the real names, the packed table descriptor,
// the columns, indexes and table spaces, the partitioning key and map, the
// three node lists, the generated-column definitions, the identity
// sequence, the special-register values of generated columns, the
// authorisation information and the node-failure state. Filled by the load
// catalog step; in a partitioned load it travels to the sub-agents, so its
// packed form is a wire format between partitions: 44 fixed records, then
// the arrays by their counts, each count bounded by the receiver before
// anything is allocated for it.
#pragma once

#include <stdint.h>

#include "sqlca.h"
#include "sqld.h"
#include "sqlr.h"
#include "sqluCSection.h"
#include "sqluNodeArray.h"

class sqluCGenColSection;
class LdReqDesc;
struct sqlchar;
struct sqluLoadContext;
class sqluCodePageSection;
class sqluModifierSection;
class sqluLoadParms;
struct sqle_agent_privatecb;

// The source name of the diagnostics.
#define SQLU_CATINFO_SOURCE "sqluCCatalogInfo"
#define SQLU_CATINFO_PROBE "SQLUCATA"

// Sizes of the records.
#define SQLU_NAME_RECORD 132
#define SQLU_PART_KEY_RECORD 188
#define SQLU_PARTITION_MAP_BYTES 8192
#define SQLU_SPECIAL_REGISTER 254
#define SQLU_SPECIAL_REGISTER_TEXT 91
#define SQLU_TABLE_SPACE_IDS 7
#define SQLU_TABLE_SPACE_END (-2)

// What a receiver takes from a stream.
#define SQLU_TABLEINFO_MAX_NAME 128
#define SQLU_TABLEINFO_MAX_COLUMNS 1012
#define SQLU_TABLEINFO_MAX_INDEXES 32767
#define SQLU_TABLEINFO_MAX_TABLE_IDS 65536
#define SQLU_TABLEINFO_MAX_DESCRIPTOR (SQLRG_PD_COLUMNS + 8 * SQLU_TABLEINFO_MAX_COLUMNS)

// A partitioning key column (188 bytes).
#define SQLU_PARTCOL_MAY_BE_ABSENT 0  // 32-bit: non-zero, the column may be absent from the input
#define SQLU_PARTCOL_FLAGS 4          // 32-bit: SQLR_COLUMN_GENERATED, SQLR_COLUMN_IDENTITY
#define SQLU_PARTCOL_POSITION 40      // 32-bit: the target position
#define SQLU_PARTCOL_SOURCE 44        // 32-bit: the second position
#define SQLU_PARTCOL_NULLABLE 48      // 16-bit: bits 0x4 and 0x8, nullable
#define SQLU_PARTCOL_COLUMN 52        // 32-bit: the column number

struct sqluTableSpaceContents {
    int32_t count;
    sqlr_tid* ids;
};

// The seven special-register addresses generated-column expressions read.
struct sqluRegisterPointers {
    void* p[7];
};

class sqluTableInfo final : public sqluCTwoPartSection {
public:
    sqluTableInfo();

    // The object again for a new use in `pool`: 0 or a code.
    int unpack(SQLO_MEM_POOL pool);
    using sqluCSection::unpack;
    // Every pointer, count and array length 0 (nothing freed), the kinds
    // blank, catalogNode -1, the areas zeroed. The children stay with
    // their links.
    void clearPointers();

    // (Re)create one child, the old one released first: 0, the release's
    // code, or -3011.
    int newTableNodes();
    int newLoadNodes();
    int newPartitioningNodes();
    int newGenColSection();
    int newPartGenColSection();

    // One array each, the old one freed, a zeroed block of the pool: 0 or
    // -3011 with a diagnostic.
    int allocTableName(int32_t bytes);
    int allocSchema(int32_t bytes);
    int allocTableDesc(int32_t bytes);
    int allocPartKeys(int32_t count);
    int allocPartitionMap(int32_t bytes);
    int allocColumns(int32_t count);
    int allocIndexes(int32_t count);
    int allocLoadColumns(int32_t count);
    int allocTokenList(int32_t i);
    void freeContents();

    // The object's lines in the diagnostic log.
    void dump() const;
    void getRegisterPointers(sqluRegisterPointers* out);
    // Failed nodes out of a 125-byte mask or a node list: 0, or -1229 when
    // none is left (status 2 with `setStatus`).
    int removeFailedFromMask(uint8_t* mask, int32_t setStatus);
    int removeFailedFromList(sqluNodeArray* list, int32_t setStatus);

    // Retrieval from the engine's catalog: 0 or the rule's result (an
    // SQLCODE, -3011), the sqlca set (probe "SQLUCATA" unless named).
    int getBasicInfo(sqle_agent_privatecb* agent, const char* table, const char* schema, int32_t engineGiven,
                     const sqluLoadContext* context, struct sqlca* ca);
    int resolveTable(sqle_agent_privatecb* agent, const char* table, int32_t tableLength, const char* schema,
                     int32_t schemaLength, struct sqlca* ca);
    int getTableDescriptor(sqle_agent_privatecb* agent, struct sqlca* ca);
    int reacquireTableInfo(sqle_agent_privatecb* agent, struct sqlca* ca);
    int getTableSpaces(sqle_agent_privatecb* agent, struct sqlca* ca);
    int getConstraintStatus(sqle_agent_privatecb* agent, struct sqlca* ca);
    int getPartitionMap(sqle_agent_privatecb* agent, struct sqlca* ca);
    int getTableNodes(sqle_agent_privatecb* agent, struct sqlca* ca);
    int getPartKeyInfo(sqle_agent_privatecb* agent, struct sqlca* ca);
    int checkLoadAuthority(sqle_agent_privatecb* agent, int32_t pool, int32_t object, char action,
                           int32_t partitioned, const sqluLoadParms* parms, struct sqlca* ca);
    // 0, -2756 (a conversion that failed) or the rule's result.
    int setSpecialRegisters(sqle_agent_privatecb* agent, const sqluCodePageSection* codePages, struct sqlca* ca);
    // The columns the load fills, in order (probe "SQLUPTCL"): 0, -107,
    // -121, -206, -3526 or -3011.
    int buildLoadColumnList(sqle_agent_privatecb* agent, const struct sqlchar* insertColumnList,
                            const sqluModifierSection* modifiers, struct sqlca* ca);
    // The partitioning key's positions in the input: 0, -6109 or -3010.
    int mapPartKeysToSource(const LdReqDesc* request, uint8_t* keys, int32_t count, struct sqlca* ca);

    // A partitioning key column's record.
    uint8_t* partKey(int32_t i) const { return partKeyColumns + size_t(i) * SQLU_PART_KEY_RECORD; }

    // Ends the tree; the children go with it.
    int term() override;
    int iInitMembers(SQLO_MEM_POOL pool) override;
    // The arrays given back, then clearPointers.
    void iResetMembers() override {
        (void)iTermMembers();
        clearPointers();
    }
    int iTermMembers() override;
    int iBeforePart1(uint32_t flags) override;
    int iAddPart1(sqluSectionEntryList* list) override;
    int iPreparePart2(uint32_t flags) override;
    int iAddPart2(sqluSectionEntryList* list) override;
    int iAfterPart2(uint32_t flags) override;

    char* realTableName;
    int32_t realTableNameLen;
    char* realSchema;
    int16_t realSchemaLen;
    sqlrg_pd* tableDesc;
    int32_t tableDescLen;
    int32_t numColumns;
    sqlr_name** columnNames;
    int32_t* columnAttrA;
    int32_t* columnAttrB;
    int32_t* columnFlags;
    int16_t* columnTypes;
    uint16_t* columnLengths;
    int32_t* columnAttrC;
    int32_t* columnFixedLengths;
    int32_t numIndexes;
    SQLD_IDEF* indexDefs;
    int32_t* indexAttr;
    int32_t numLoadColumns;
    int32_t* loadColumns;
    int32_t poolId;
    int32_t objectId;
    char tableKind;
    int32_t constraintStatus;
    int32_t constraintsTurnedOff;
    int32_t loadAuthResult;
    uint8_t* partKeyColumns;
    uint16_t numPartKeyColumns;
    int32_t numPartColumnsTotal;
    int16_t* partitionMap;
    int16_t partitionMapId;
    int32_t partitionMapBytes;
    int16_t catalogNode;
    char catalogState;
    int32_t catalogRc;
    struct sqlca catalogSqlca;
    sqluNodeArray* tableNodes;
    sqluNodeArray* loadNodes;
    sqluNodeArray* partitioningNodes;
    int32_t failedNodeStatus;
    uint8_t failedNodeMask[SQLU_NODE_MASK_BYTES];
    int32_t numGenColumns;
    int32_t noGenColProcessing;
    sqluCGenColSection* genColDefs;
    sqluCGenColSection* partGenColDefs;
    char tableKind2;
    uint8_t identitySeq[10];
    int32_t identityRef;
    int32_t hasPartKeyGenCols;
    int32_t identityInPartKey;
    uint8_t loadTimestamp[10];
    char specialRegister1[SQLU_SPECIAL_REGISTER];
    char specialRegister1Text[SQLU_SPECIAL_REGISTER_TEXT];
    char specialRegister2[SQLU_SPECIAL_REGISTER];
    char specialRegister2Text[SQLU_SPECIAL_REGISTER_TEXT];
    char accessKind;
    uint16_t useTableSpaceId;
    int16_t tableSpaceIds[SQLU_TABLE_SPACE_IDS];
    int32_t numTableSpaces;
    sqlrl_table_parms tableSpaceParms;
    sqluTableSpaceContents tableSpaceContents[3];
    sqlr_aainfo2 authidInfo;
    SQLP_LOCKNAME sysTablesLockName;

private:
    template <class Child>
    int renew(int which, Child** slot, const char* releaseText);
    sqluCSectionLink* m_links[5];
    // The authorisation record as it travels: its buffer pointer zero.
    sqlr_aainfo2 m_authidWire;
    // The column block: the pointer array, then the name records.
    void* m_columnBlock;
};

static_assert(sizeof(sqlr_aainfo2) == 64, "the authorisation record is 64 bytes");
static_assert(sizeof(SQLP_LOCKNAME) == 16, "a lock name is 16 bytes");
static_assert(sizeof(sqlrl_table_parms) == 172, "the table-space names are 172 bytes");

// The rest of the catalog information after the basic information: 0 or
// the rule's result; the table-space contents freed on failure.
int sqluGetCatalogInfo(sqluTableInfo* info, sqle_agent_privatecb* agent, const char* table, int32_t engineGiven,
                       int32_t partitioned, const char* useTableSpace, LdReqDesc* request, struct sqlca* ca);
// The identity sequence and the generated columns (with the partitioning
// key's copy): 0 or the rule's result.
int sqluGetIdentityAndGenCols(sqluTableInfo* info, sqle_agent_privatecb* agent, int32_t partitioned,
                              struct sqlca* ca);
// The SELECTs of the generated-column sections built and prepared: 0 or the
// failing code.
int sqluPrepareGenColSections(sqluTableInfo* info, sqle_agent_privatecb* agent, int32_t partitioned,
                              int32_t clientWord, const sqluCodePageSection* codePages, struct sqlca* ca);
// The statistics a load gathered into the catalog (`stats` summed up;
// the index count and words only with flag 0x2): 0 or the rule's result.
struct SQLR_TSTAT;
int sqluUpdateCatalogStats(sqluTableInfo* info, sqle_agent_privatecb* agent, SQLR_TSTAT* stats,
                           const void* indexStats, uint32_t flags, struct sqlca* ca);
// The table's restart state: 'R' when its load control file holds the
// replace bit, else 'I'; -3508 in the sqlca when there is no control file.
int sqluGetLoadRestartState(sqle_agent_privatecb* agent, int32_t pool, int32_t object, char* state,
                            struct sqlca* ca);
// Where a RESTART resumes the table's load on this node: ' ' when the
// table is not load pending here (nothing to restart), else the phase its
// control file (found through the location file) names, 'L', 'B' or 'D',
// with the committed rows in `*committed` for 'L'. A control file that
// cannot be read gives 'L' at 0: the node's restart then reports it.
void sqluGetLoadRestartPhase(sqle_agent_privatecb* agent, int32_t pool, int32_t object, char* phase,
                             uint64_t* committed);

// Failed-node bookkeeping of a load: the engine's failure information (or
// `mask`) into the failed-node mask and status; -1229 when a partitioning
// node failed (unless `keepPartitioning`), else 0 or the engine's code.
int sqluSetFailedNodes(sqluTableInfo* info, int32_t* count, const uint8_t* mask, int32_t keepPartitioning);
