// The generated columns of a load as one section: the generated columns an
// engine section computes (204-byte entries), the table columns their
// expressions read (188-byte references), the SELECT text and, once the
// section is prepared, its identification. Three passes: the counts, the
// text's length and the identification; the references, the entries and
// the text; each entry's reference pairs. The pointers inside an entry
// travel as zero: a receiver has no expression text and gets pair lists of
// its own. The SELECT is built and prepared in sqluGenColPrepare.cpp.
#pragma once

#include <stdint.h>

#include "sqlca.h"
#include "sqlr.h"
#include "sqluCSection.h"

#define SQLU_GENCOL_SECTION_ID_WORDS 42
// What a receiver takes: entries and references up to the table's columns,
// a SELECT text up to 1 MiB.
#define SQLU_GENCOL_MAX_ENTRIES 1012
#define SQLU_GENCOL_MAX_TEXT (1 << 20)

static_assert(sizeof(sqluGenColInfoRef) == 188, "a reference is 188 bytes");
static_assert(sizeof(sqluGenColInfoCol) == 204, "a generated column entry is 204 bytes");

class sqluCGenColSection final : public sqluCThreePartSection {
public:
    // Frees the lists (each entry's expression and pairs with them), then
    // columnCount x 204 and refCount x 188 zeroed bytes: 0 or -3011.
    int setCounts(int32_t columnCount, int32_t refCount);
    // Entry `index`'s pair list (pairCount x 8) and expression buffer
    // (expressionLength bytes, none for 0), its own: 0 or -3011.
    int setColumn(int32_t index, int32_t pairCount, int32_t expressionLength);
    // The SELECT text's buffer: 0 or -3011.
    int allocText(int32_t length);
    // SELECT "C1", "C2" FROM "S"."T": every '"' of a name doubled; 0 or -3011.
    int buildSelect(const char* table, int32_t tableLength, const char* schema, int32_t schemaLength,
                    struct sqlca* ca);
    // Prepares the SELECT against an external reference table of the
    // referenced columns (`cpAttr1`, `cpAttr2`: the catalog information's
    // per-column code-page words, indexed by table column) and loads the
    // section (kind 1 partitioned, 0 otherwise); the section id is then
    // `sectionId`. 0 or the SQLCODE, the caller's warning kept.
    int prepare(struct sqle_agent_privatecb* agent, int32_t partitioned, int32_t sectionNumber, const char* table,
                int32_t tableLength, const char* schema, int32_t schemaLength, const int32_t* cpAttr1, const int32_t* cpAttr2, const class sqluCodePageSection* codePages,
                struct sqlca* ca);

    void iResetMembers() override;
    int iTermMembers() override;
    int iAddPart1(sqluSectionEntryList* list) override;
    int iPreparePart2(uint32_t flags) override;
    int iBeforePart2(uint32_t flags) override;
    int iAddPart2(sqluSectionEntryList* list) override;
    int iAfterPart2(uint32_t flags) override;
    int iPreparePart3(uint32_t flags) override;
    int iAddPart3(sqluSectionEntryList* list) override;

    int32_t allocatedForUnpack = 0;
    int32_t refListsAllocated = 0;
    sqluCGenColDefs defs{};
    char* text = nullptr;
    int32_t textLength = 0;
    int32_t sectionId[SQLU_GENCOL_SECTION_ID_WORDS] = {};

private:
    void freeLists();
    // The entries as they travel: pointers zero.
    sqluGenColInfoCol* m_wire = nullptr;
    int32_t m_wireCount = 0;
    // The entries `defs.columns` holds: a receipt overwrites the counts.
    int32_t m_allocatedColumns = 0;
};

// The agent's section area: the 42 words its SQL context's loaded section
// is known by (zeros when it has loaded none).
void sqluGenSectionArea(const struct sqle_agent_privatecb* agent, int32_t* words);
// Loads at another partition's agent the section that `section`'s id names
// (its first word cleared): 0 or the SQLCODE.
int sqluGenSectionLoadAtNode(const sqluCGenColSection* section, struct sqle_agent_privatecb* agent,
                             int32_t sectionNumber, int32_t kind, struct sqlca* ca);
// Section areas forgotten (tests).
void sqluGenSectionReset(void);
