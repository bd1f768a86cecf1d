// The load parameter object: one load or unload request as the library
// carries it, built from the engine's request block, shipped whole to the
// partitioned load's agents and written back into the caller's triplets at
// the end. Its children: four media lists, the load options, the option
// words, the row counters, the in/out pair, the section info and the
// partitioned load's input and output.
#pragma once

#include <stdint.h>

#include "sqlca.h"
#include "sqle.h"
#include "sqluCSection.h"
#include "sqlu.h"

class sqluMediaSection;
class sqluSectionInfo;
class sqluMppLoadInput;
class sqluMppLoadOutput;

// The load options' members (the header block): counters and the USE table
// space name start at 0, the restart phase at 'A', the statistics option
// at ' '.
struct sqluLoadParmsHeader {
    uint64_t rowLimit;             // base + 19
    uint64_t restartCount;         // base + 18
    char* useTablespace;           // base + 104 (new request), NUL-terminated
    uint32_t saveCount;            // base + 17
    uint32_t dataBufferSize;       // base + 21 (iDataBufferSize)
    uint32_t word22;               // base + 22
    uint32_t word20;               // base + 20
    uint16_t word24;               // base + 24
    uint16_t cpuParallelism;       // base + 57 (CPU_PARALLELISM; 0: the load chooses)
    uint16_t diskParallelism;      // base + 58 (DISK_PARALLELISM; 0: the load chooses)
    uint16_t contents;             // base + 56: 1 skips the table-space contents lookup
    uint16_t indexingMode;         // base + 60 (iIndexingMode)
    uint16_t constraint1;          // base + 102 (new request)
    uint16_t relaxed;              // base + 103 (new request)
    uint16_t constraint2;          // base + 111 (new request)
    char restartPhase;             // base + 25 (iRestartphase)
    char statsOpt;                 // base + 26 (iStatsOpt)
    uint32_t useTablespaceLength;  // with its NUL
    uint32_t words[3];             // not from the request, not sent
};

// The load options (two-part: the USE table-space name travels in pass 2).
class sqluLoadOptionsSection final : public sqluCTwoPartSection {
public:
    // The members of the request that are present: 0 or -3011.
    int setFromRequest(uint32_t base, const sqle_kvtra* request);
    void iResetMembers() override;
    int iTermMembers() override;
    int iAddPart1(sqluSectionEntryList* list) override;
    int iPreparePart2(uint32_t flags) override;
    int iAddPart2(sqluSectionEntryList* list) override;
    int iAfterPart2(uint32_t flags) override;
    sqluLoadParmsHeader h{};
};

// Six 64-bit row counters; old requests carry them as 32 bits.
class sqluRowCountSection final : public sqluCSection {
public:
    int setFromRequest(SQLO_MEM_POOL pool, const sqle_kvtra* request, uint32_t base);
    // Into base + 37..42: at most 4 bytes (the low half) in an old
    // request, at most 8 in a new one.
    void writeBack(uint32_t base, const sqle_kvtra* request);
    void iResetMembers() override;
    int iAddPart1(sqluSectionEntryList* list) override;
    uint64_t c[6] = {};
    uint32_t low[6] = {};
};

// Three 32-bit and six 16-bit option words (base + 27..35).
class sqluOptionWordsSection final : public sqluCSection {
public:
    int setFromRequest(SQLO_MEM_POOL pool, const sqle_kvtra* request, uint32_t base);
    void iResetMembers() override;
    int iAddPart1(sqluSectionEntryList* list) override;
    uint32_t w32[3] = {};
    uint16_t w16[6] = {};
};

// Two values read from base + 43, + 44 and written back into them.
class sqluInOutPairSection final : public sqluCSection {
public:
    int setFromRequest(SQLO_MEM_POOL pool, const sqle_kvtra* request, uint32_t base);
    void writeBack(uint32_t base, const sqle_kvtra* request);
    void iResetMembers() override;
    int iAddPart1(sqluSectionEntryList* list) override;
    uint32_t v[2] = {};
};

// The column method is the API's column descriptor (`sqldcol`): for 'N'
// and 'P' one entry per column (a name's length and address, or a
// position); the {start, end} pairs of 'L' lie in the column data buffer
// (`locations`). It travels in the request's form: {method, count} then
// 8 bytes per column (12 bytes for 'L', 'D' and no columns), addresses
// zero. An old request gives it in memory as a `sqldcol` whose first
// entry's place holds, for 'L', the address of its pairs.
#define SQLU_METHOD_LOCATIONS 'L'
#define SQLU_METHOD_NAMES 'N'
#define SQLU_METHOD_POSITIONS 'P'
#define SQLU_METHOD_DEFAULT 'D'

// The object's texts are `sqlchar` records (a 16-bit length and the bytes)
// in blocks of the length + 4 bytes, the last two zero.

class sqluLoadParms final : public sqluCThreePartSection {
public:
    // Builds the object from the request (base 45 for a load, 9 for an
    // unload): 0 or the first failure's code; a count or length that does
    // not fit its triplet is refused with -2032 in `ca`, the token naming
    // the parameter.
    int build(const sqle_kvtra* request, uint32_t base, int32_t flag, uint32_t codePage1, uint32_t codePage2,
              uint32_t mediaValue1, uint32_t mediaValue2, struct sqlca* ca);
    // The modifier text, the insert column list, text 3, the names of
    // method 'N' and the USE table-space name (then normalised) converted
    // from `from` to `to` in the object's pool: 0 or the converter's code
    // (`ca` set, a diagnostic entry).
    int convertCodepage(uint32_t from, uint32_t to, struct sqlca* ca);
    // Fills a media list from triplets t (letter), t + 1 (count), t + 2
    // (entries) and, for 'Q', the statement triplet (-1: none).
    static int setMedia(sqluMediaSection* section, SQLO_MEM_POOL pool, const sqle_kvtra* request, uint32_t t,
                        uint32_t mediaValue1, uint32_t mediaValue2, bool colonCheck, bool oneEntry,
                        int64_t statementTriplet, struct sqlca* ca);
    // c0..c5 := the 1st, 2nd, 4th, 5th, 6th and 3rd value (the load agent's
    // order); setPairs takes them in order.
    void setCounts(const uint32_t values[6]);
    void setPairs(const uint64_t values[6]);
    // The three words 0 and the tree reset.
    int clear();
    // The write-backs of load control: the row counters and the in/out
    // pair (copyRow), the partitioned-load output (copyFieldOptions).
    void copyRow(const sqle_kvtra* request, uint32_t base);
    void copyFieldOptions(const sqle_kvtra* request, uint32_t base);

    // The options' members reset: 'A', ' ' and all else 0; cleared: all 0.
    static int initHeader(sqluLoadParmsHeader* header);
    static int clearHeader(sqluLoadParmsHeader* header);

    int iInitMembers(SQLO_MEM_POOL pool) override;
    void iResetMembers() override;
    int iTermMembers() override;
    int iBeforePart1(uint32_t flags) override;
    int iAddPart1(sqluSectionEntryList* list) override;
    int iAfterPart1(uint32_t flags) override;
    int iPreparePart2(uint32_t flags) override;
    int iBeforePart2(uint32_t flags) override;
    int iAddPart2(sqluSectionEntryList* list) override;
    int iAfterPart2(uint32_t flags) override;
    int iPreparePart3(uint32_t flags) override;
    int iBeforePart3(uint32_t flags) override;
    int iAddPart3(sqluSectionEntryList* list) override;
    int iAfterPart3(uint32_t flags) override;

    char shortText[8] = {};
    int16_t actionCode = 0;
    int16_t secondCode = 0;
    char tempPath[256] = {};
    sqluMediaSection* media[4] = {};
    sqlchar* modifierText = nullptr;
    sqldcol* columnMethod = nullptr;
    uint16_t* locations = nullptr;  // 'L': count pairs in the column data
    sqlchar* insertColumnList = nullptr;
    sqlchar* text3 = nullptr;
    uint8_t sixBytes[6] = {};
    sqluLoadOptionsSection* options = nullptr;
    sqluOptionWordsSection* optionWords = nullptr;
    sqluSectionInfo* sectionInfo = nullptr;
    sqluRowCountSection* rowCounts = nullptr;
    sqluInOutPairSection* inOutPair = nullptr;
    sqluMppLoadInput* mppInput = nullptr;
    sqluMppLoadOutput* mppOutput = nullptr;
    uint32_t wordCount = 0;
    uint32_t* words = nullptr;
    char fileType = 0;
    uint32_t value1 = 0, value2 = 0;
    uint32_t authority1 = 0, authority2 = 0;
    uint32_t insertColumnListSize = 0;
    uint32_t text3Size = 0;
    uint32_t modifierTextSize = 0;
    int32_t columnCount = 0;
    int16_t methodCode = 0;
    uint8_t* columnData = nullptr;
    uint32_t threeWords[3] = {};
    uint32_t requestCount = 0;

private:
    int buildTexts(const sqle_kvtra* request, uint32_t base, int32_t flag, struct sqlca* ca);
    int buildMedia(const sqle_kvtra* request, uint32_t base, uint32_t v1, uint32_t v2, struct sqlca* ca);
    int buildChildren(const sqle_kvtra* request, uint32_t base, uint32_t cp1, uint32_t cp2, struct sqlca* ca);
    int buildWords(const sqle_kvtra* request, uint32_t base, struct sqlca* ca);
    int buildMethodNew(const sqle_kvtra* request, uint32_t base, struct sqlca* ca);
    int buildMethodOld(const sqle_kvtra* request, uint32_t base, struct sqlca* ca);
    int makeMethod(int16_t method, int32_t count);
    uint32_t methodWireSize() const;
    uint32_t columnDataSize() const;
    void freeMethod();
    // The column data lies end to end in its buffer already.
    bool gathered() const;
    // The names or pairs gathered end to end into a fresh buffer: 0 or -3011.
    int gatherColumnData();
    int convertNames(uint32_t from, uint32_t to, struct sqlca* ca);
    uint32_t m_columnDataSize = 0;    // the column data buffer's size
    uint8_t* m_wireMethod = nullptr;  // the column method as it travels
    uint32_t m_wordCapacity = 0;      // words the array holds
    // The eleven links in the order of their presence words.
    enum { kMedia1, kMedia2, kMedia3, kMedia4, kOptions, kOptionWords, kRowCounts, kInOutPair, kSectionInfo,
           kMppInput, kMppOutput, kLinks };
    sqluCSectionLink* m_links[kLinks] = {};
};
