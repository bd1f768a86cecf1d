// The partition cache: one entry per column that the partitioning
// sub-agent reads from the input, with the column's type class, its field
// position, its conversion flags and, for a column with a default, the
// default already reduced to the bytes the hash takes. Entries travel to
// the sub-agents as parameter sections: the twelve words in the first pass, the
// default bytes in the second (allocated from the received length, which must
// not pass the column's own).
#pragma once

#include <stdint.h>

#include "sqlca.h"
#include "sqluCSection.h"

struct sqle_agent_privatecb;
struct sqlz_value;

#define SQLUS_PCACHE_SOURCE "sqlusPartCache"
#define SQLUS_PCACHE_PROBE "SQLUSPCH"

// Type classes.
#define SQLUS_CLASS_NUMERIC 1
#define SQLUS_CLASS_DATETIME 2
#define SQLUS_CLASS_CHARACTER 3
#define SQLUS_CLASS_DECIMAL 4

// Flags (and working flags).
#define SQLUS_PCF_LOB_HANDLE 0x01   // working: the field holds a large-object handle
#define SQLUS_PCF_CONVERT 0x02      // text in the input code page
#define SQLUS_PCF_SET 0x04          // set last on every entry
#define SQLUS_PCF_DEFAULT_RAW 0x08  // working: the field is taken for the hash as it stands
#define SQLUS_PCF_DEFAULT_USE 0x10  // working: the same, by the default-value switch
#define SQLUS_PCF_NULLABLE 0x20
#define SQLUS_PCF_DEFAULT_KIND 0x40 // with 0x400: a default the load may not give every row
#define SQLUS_PCF_TOOK_DEFAULT 0x200
#define SQLUS_PCF_HAS_DEFAULT 0x400

// The biggest default a received entry may announce: a column's length.
#define SQLUS_PCACHE_MAX_DEFAULT 32767

struct SQLD_TCB;

// The file-type flags of the input kind.
#define SQLUS_PCACHE_POSITIONAL 0x1
#define SQLUS_PCACHE_DELIMITED 0x2
#define SQLUS_PCACHE_CURSOR 0x40

// What the coordinator knows of a column the sub-agent must read.
struct sqlusCacheColumn {
    int32_t type = 0;          // internal type code
    int32_t length = 0;        // DECIMAL: the precision; long and LOB types: the large-object length
    int32_t scale = 0;
    int32_t columnNumber = 0;  // in the row-value array and the table
    int32_t nullable = 0;
    int32_t binaryMarked = 0;  // the column descriptor marks it binary
    int32_t defaultKind = 0;   // the descriptor's default kind bits (0x4, 0x8); 0: none
    int32_t noDefault = 0;     // the descriptor's flag 0x2000: its default is not taken here
    int32_t listKind = -1;     // its kind in the table's defaults list, -1 when not listed
    int32_t start = 0;         // positional: start and end positions (0: no input field)
    int32_t end = 0;
    int32_t nullIndicator = 0; // positional: the null-indicator position (0: none)
    int32_t field = -1;        // delimited and cursor: the input field number (-1: none)
};

class sqlusPartCacheEntry final : public sqluCTwoPartSection {
public:
    sqlusPartCacheEntry();

    // Fills the entry for one column (`modifiers`: the key conversion
    // modifiers, binary numerics and packed decimal), its default fetched
    // from the table (sqlrGetDefault) and kept in its value form with
    // generated columns, else as canonical key bytes: 0 or a negative code.
    int init(sqle_agent_privatecb* agent, SQLO_MEM_POOL pool, const sqlusCacheColumn& column, uint32_t fileTypeFlags,
             uint32_t modifiers, int32_t textConversion, const SQLD_TCB* table, int32_t genColumns, struct sqlca* ca);
    using sqluCTwoPartSection::init;  // an empty entry, to receive one

    // The canonical key bytes of one value of this entry's column into a
    // new block of the section's pool (defaultBytes, defaultLength):
    // 0 or a negative code (sqlca set, probe "SQLUSPCH").
    int hashDefault(sqle_agent_privatecb* agent, const sqlz_value* value, uint8_t** bytes, int32_t* length,
                    struct sqlca* ca);
    // A default block of `length` bytes (1 when 0), the old one freed: 0 or -3011.
    int allocDefault(int32_t length);

    int iAddPart1(sqluSectionEntryList* list) override;
    int iPreparePart2(uint32_t flags) override;
    int iAddPart2(sqluSectionEntryList* list) override;
    int iTermMembers() override;
    void iResetMembers() override;

    // The first pass, in travelling order.
    int32_t sqlType = 0;        // internal type code
    int32_t columnNumber = 0;   // in the row-value array
    int32_t typeClass = 0;
    int32_t binary = 0;
    int32_t flags = 0;
    int32_t length = 0;         // DECIMAL: the precision
    int32_t fieldWidth = 0;
    int32_t scale = 0;
    int32_t position = 0;       // positional: start; delimited: field number + 1
    int32_t nullIndicatorPosition = -1;
    int32_t defaultLength = 0;
    int32_t workingFlags = 0;
    // The second pass (with SQLUS_PCF_HAS_DEFAULT).
    uint8_t* defaultBytes = nullptr;
    // Per record, by the record reader: the field text (null: a null field).
    const uint8_t* fieldAddress = nullptr;
    int32_t fieldLength = 0;
};

// The type class of an internal type code (0 for none).
int32_t sqlusTypeClass(int32_t type);
