// The file type modifier section: the section that owns one parsed
// modifier record, carries it field by field when a partitioned load packs
// it (its three date and time formats as child sections), checks its
// delimiter against the code pages and names the partition files of a
// load into a partitioned database.
#pragma once

#include <stdint.h>

#include "sqlca.h"
#include "sqluCSection.h"
#include "sqluFileTMod.h"

class sqluCodePageSection;

#define SQLU_SQLCODE_BAD_PART_FILE (-2036)
#define SQLU_MODIFIER_NAME 32
// The kinds of partition files.
#define SQLU_PART_FILE_COORDINATOR 1
#define SQLU_PART_FILE_PREPARE 2
#define SQLU_PART_FILE_PARTITION 3
#define SQLU_PART_FILE_LOAD 4
#define SQLU_PART_FILE_LOAD2 5

// One compiled format of the record as a section: its members travel and
// a receiver bounds them before they are used.
class sqluDateTimeFormatSection final : public sqluCSection {
public:
    sqluDateTimeFormat* format = nullptr;
    int iAddPart1(sqluSectionEntryList* list) override;
    int iAfterPart1(uint32_t flags) override;
};

// The second, shorter member: a header block of three names, an 8-byte
// field and four words.
struct sqluModifierHeader {
    char names[3][SQLU_MODIFIER_NAME];
    uint8_t field[8];
    int32_t words[4];
};

class sqluModifierSection final : public sqluCTwoPartSection {
public:
    sqluModifierSection();
    using sqluCSection::unpack;
    // Set up for `pool` with the record, the extra-block flag and the
    // partition-name flag cleared: 0 or a code.
    int unpack(SQLO_MEM_POOL pool);
    // File code page 1208 sets the Unicode flag; the delimiter is brought
    // into the database's code page of class `cpClass`: 0 or 3528.
    int32_t checkCodepage(uint32_t fileCodePage, uint32_t databaseCodePage, int32_t cpClass);
    // The same from a load's code-page section: its file and target code
    // pages and its class.
    int32_t checkCodepage(const sqluCodePageSection* codePages);
    // While unset, the size setting becomes the row block's count × 0.01 ×
    // factor, truncated.
    void applySizeRule(const uint16_t* rowCount, float factor);

    // The words others read.
    int32_t lobsInFile() const { return options.lobsInFile; }
    int32_t recordLength() const { return options.recLen > 0 ? options.recLen : 0; }
    int32_t useDefaults() const { return options.useDefaults; }
    int32_t anyOrder() const { return options.anyOrder; }
    int32_t generatedOverride() const { return options.generatedOverride; }

    int iInitMembers(SQLO_MEM_POOL pool) override;
    void iResetMembers() override;
    int iAddPart1(sqluSectionEntryList* list) override;
    int iAfterPart1(uint32_t flags) override;
    int iAddPart2(sqluSectionEntryList* list) override;
    int iAfterPart2(uint32_t flags) override;

    int32_t firstWord = 0;
    int32_t extraFlag = 0;          // 1: the extra block travels
    sqluFileTModOptions options{};
    int32_t sizeSetting = -1;
    uint8_t extraBlock[4] = {};
    uint8_t* extra = nullptr;       // the extra block, inside the section
    sqluModifierHeader header{};
    int32_t partNamed = 0;          // the file name carries its partition suffix
    uint32_t length = 0;
    int32_t inUse = 0;

private:
    sqluDateTimeFormatSection m_formats[3];
};

// The section prepared for `pool`, then the modifier text parsed into it
// (no DUMPFILEACCESSALL at parse time): 0 or the parse's code.
int32_t sqluParseModifiers(sqluModifierSection* section, SQLO_MEM_POOL pool, sqluModText* text, int32_t reserved1,
                           int32_t reserved2, char fileType, uint32_t appCodePage, int32_t cpKind, struct sqlca* ca,
                           uint32_t pageSize);
// Names a partition file of kind 1 to 5 on a partitioned instance (once
// per section: "<name>.<kind>.<partition>") and, with `create`, creates it
// and closes it again: 0, or -2036 with the name (a name that would not
// fit with its suffix, or a file that cannot be created).
int32_t sqluOpenPartFile(sqluModifierSection* section, int32_t kind, int32_t create, struct sqlca* ca);
