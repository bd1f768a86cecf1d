// The code-page section of a load request (`sqluCodePageSection`): the
// code pages the request, the file, the formatter's data and the target
// table are in, whether the file's data must be converted and how much a
// conversion can grow it. A single-phase section whose 21 members travel
// in phase 1 in their order. Also the national-language environment of
// the target code page on the load's agents.
#pragma once

#include <stdint.h>

#include "sqlca.h"
#include "sqld.h"
#include "sqleagent.h"
#include "sqluCSection.h"

struct sqluFileTModOptions;

// The members, in the order they travel.
enum sqluCodePageMember {
    SQLU_CP_INITIAL, SQLU_CP_INITIAL_SBCS, SQLU_CP_INITIAL_DBCS,
    SQLU_CP_REQUEST, SQLU_CP_REQUEST_SBCS, SQLU_CP_REQUEST_DBCS,
    SQLU_CP_FILE, SQLU_CP_FILE_SBCS, SQLU_CP_FILE_DBCS,
    SQLU_CP_DATA, SQLU_CP_DATA_SBCS, SQLU_CP_DATA_DBCS,
    SQLU_CP_TARGET, SQLU_CP_TARGET_SBCS, SQLU_CP_TARGET_DBCS,
    SQLU_CP_FILE_KIND, SQLU_CP_INITIAL_KIND, SQLU_CP_FILE_CLASS, SQLU_CP_CONVERT,
    SQLU_CP_EXPANSION_TARGET, SQLU_CP_EXPANSION_REQUEST,
    SQLU_CP_MEMBERS
};

#define SQLU_SQLCODE_FILE_CODEPAGE (-2754)
#define SQLU_SQLCODE_COLUMN_CODEPAGE (-873)
// The code page a page-store table's character data is in when its
// descriptor does not say.
#define SQLU_DEFAULT_TARGET_CODEPAGE 1208

class sqluCodePageSection final : public sqluCSection {
public:
    sqluCodePageSection() = default;

    // Sets the initialised flag and the pool, runs the contract's init and
    // zeroes the members, the two expansion factors 1.
    int init(SQLO_MEM_POOL pool) override;
    int iAddPart1(sqluSectionEntryList* entries) override;

    // All five triples from one pair of parts; 0 or init's code.
    int setFromCodepages(SQLO_MEM_POOL pool, uint32_t singleByte, uint32_t doubleByte);
    // The catalog step's check of the file's code page against the table's:
    // 0, or -2754 with the sqlca set and the section unchanged.
    int checkFileCodepage(char fileType, const sqluFileTModOptions* modifiers, const SQLD_TCB* table,
                          struct sqlca* ca);

    int32_t member(sqluCodePageMember m) const { return m_members[m]; }
    void setMember(sqluCodePageMember m, int32_t value) { m_members[m] = value; }
    bool initialised() const { return m_initialised != 0; }

private:
    void setTriple(sqluCodePageMember first, uint32_t composed, uint32_t singleByte, uint32_t doubleByte);
    // Class, file kind and the expansion to the target from the file page.
    void describeFile(uint32_t filePage);

    int32_t m_initialised = 0;
    int32_t m_members[SQLU_CP_MEMBERS] = {};

    friend int sqluGetFileCodepage(sqluCodePageSection*, uint32_t, uint32_t);
};

// The IXF header's code-page pair as the file's and data's code pages: 0
// or the composition's code (a double-byte part of 1200 that composes with
// nothing leaves the single-byte part alone).
int sqluGetFileCodepage(sqluCodePageSection* section, uint32_t singleByte, uint32_t doubleByte);
// A source column's code page against the target's: 0 (also for 0), or
// -873 with the sqlca set and a diagnostic entry.
int sqluCodePageError(const sqluCodePageSection* section, uint32_t codepage, struct sqlca* ca);

// The load common area's national-language fields (the common area holds
// them; its other fields are the pipeline's): the environment's 280-byte
// description, its 260-byte collating sequence in a 261-byte block of the
// load's pool, and the second agent that takes the same environment.
#define SQLU_NLS_DESCRIPTION_SIZE 280
#define SQLU_NLS_COLLATION_SIZE 260
typedef struct SQLU_LOAD_NLS {
    SQLO_MEM_POOL pool;
    uint8_t description[SQLU_NLS_DESCRIPTION_SIZE];
    uint8_t* collatingSequence;
    sqle_agent_privatecb* secondAgent;
} SQLU_LOAD_NLS;

// The target code page's environment as the agent's current one (the
// database's, or the agent's alternate Unicode one, made once under its
// latch), copied into the common area: 0 or the pool's code.
int sqluInstallNlsEnv(const sqluCodePageSection* section, SQLU_LOAD_NLS* common, sqle_agent_privatecb* agent);
// The agent's database environment as its current one again: 0.
int sqluRestoreDbNlsEnv(const sqluCodePageSection* section, sqle_agent_privatecb* agent);
