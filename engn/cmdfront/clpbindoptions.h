// The option table of BIND, PRECOMPILE and REBIND (bindoptions.def) and the
// layout of their records: the 66 option slots and the text fields that the
// option actions fill.
#pragma once

#include <cstddef>
#include <cstdint>

// How an option's value is read.
enum class ClpBindForm : uint8_t {
    WORDS,           // one of the row's value words
    UINT32,          // an unsigned 32-bit number (700)
    USHORT,          // an unsigned 16-bit number (720)
    NOT_NEGATIVE,    // a number in the signed 16-bit range (300), not negative (475)
    DEC,             // an unsigned 16-bit number, 15 or 31
    WORD_OR_USHORT,  // a value word, else an unsigned 16-bit number
    WORD_OR_UINT32,  // a value word, else an unsigned 32-bit number
    FIXED,           // no value: the row's one code
    ACTION,          // ADD or REPLACE, which RETAIN and REPLVER may follow
    TEXT,            // the text field
    TEXT_OR_NULL,    // the text field; NULL gives an empty text
    QUOTED_TEXT,     // the text field, from a quoted string or delimited identifier
    OPTIONAL_TEXT,   // the text field after USING; the keyword alone leaves it empty
    SCHEMA_LIST,     // FUNCPATH and PATH: the raw list of schemas
    GROUP_NAME,      // TRANSFORM GROUP: the raw group name
};

// Whether a keyword ends the raw text of FUNCPATH and TRANSFORM GROUP.
enum class ClpBindStops : uint8_t { BOTH, PATH_ONLY, NONE };

enum : uint8_t { kClpBindBind = 1, kClpBindPrep = 2, kClpBindRebind = 4 };

struct ClpBindOption {
    const char* keyword;
    uint8_t slot;
    uint16_t type;
    uint8_t commands;  // kClpBind* bits
    ClpBindForm form = ClpBindForm::WORDS;
    const char* values = "";  // "WORD=code ..."; FIXED: "=code"
    uint32_t bindText = 0;    // the 16-bit length word of the text field, the text after it; 0: none
    uint32_t prepText = 0;
    uint16_t limit = 0;
    int32_t textNumber = -1;
    bool upper = false;         // folded to upper case unless delimited or quoted
    bool afterReplace = false;  // only after ACTION REPLACE
    ClpBindStops stops = ClpBindStops::BOTH;
};

extern const ClpBindOption clp_bind_options[];
extern const size_t clp_bind_option_count;

// The records' layout.
constexpr uint32_t kClpBindSlots = 66;
constexpr uint32_t kClpBindEmptySlot = 27;
constexpr uint32_t kClpBindMessageFile = 0x105;
constexpr uint32_t kClpBindAllocated = 0x20c, kClpBindUsed = 0x210, kClpBindSlotArea = 0x214;
constexpr uint32_t kClpRebindAllocated = 0x208, kClpRebindUsed = 0x20c, kClpRebindSlotArea = 0x210;
constexpr uint32_t kClpRebindVersion = 0x428;
constexpr uint32_t kClpRebindNameWidth = 0x208;  // the package name with its terminator
