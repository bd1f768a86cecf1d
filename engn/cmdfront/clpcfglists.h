// The configuration parameter lists of UPDATE DATABASE CONFIGURATION,
// UPDATE DATABASE MANAGER CONFIGURATION and UPDATE ADMIN CONFIGURATION as
// one table (clpcfglists.def): the keyword, its marker byte and value field in
// cmd_parms, the value's form and the words it may be. The list item
// actions (clpactconfig.cpp) are driven by it alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

enum class ClpCfgList : uint8_t { DB, DBM, ADMIN };

enum class ClpCfgForm : uint8_t { TEXT, PATH, NAME, USHORT, SHORT, UINT32, INT, UINT64, FLOAT, CODE8, CODE16, CODE32 };

struct ClpCfgWord {
    int16_t keyword = -1;  // -1 ends the row's words
    int32_t code = 0;
    const char* name = nullptr;
};

constexpr size_t kClpCfgWordsMax = 9;

struct ClpCfgParam {
    ClpCfgList list;
    int16_t keyword;
    const char* name;
    uint32_t marker, field;
    ClpCfgForm form;
    uint32_t limit;       // the longest text
    int32_t textNumber;   // refuses a value; -1 none
    bool automatic;       // AUTOMATIC may stand instead of the number or after it
    ClpCfgWord words[kClpCfgWordsMax];
};

// Every row of clpcfglists.def, in its order.
std::span<const ClpCfgParam> clp_cfg_params();
// The row of `keyword` in `list`, or null.
const ClpCfgParam* clp_cfg_param(ClpCfgList list, int16_t keyword);
// The value field's width: numbers and words by their form; a text its
// limit and terminator, except in the database manager record, whose text
// fields are exactly as wide as their limit.
uint32_t clp_cfg_width(const ClpCfgParam& param);

// The command records' fixed fields.
constexpr uint32_t kClpDbCfgRecordSize = 1600, kClpDbmCfgRecordSize = 2880;
constexpr uint32_t kClpDbCfgImmediate = 0x634, kClpDbCfgDeferred = 0x638, kClpDbCfgLastKeyword = 0x63c;
constexpr uint32_t kClpDbmCfgImmediate = 0xb30, kClpDbmCfgDeferred = 0xb34, kClpDbmCfgLastKeyword = 0xb38;
constexpr uint32_t kClpCliSection = 0x0, kClpCliSectionMax = 40, kClpCliLevel = 0x2c, kClpCliPairCount = 0x30,
                   kClpCliPairs = 0x34, kClpCliPairSize = 298, kClpCliKeywordMax = 40, kClpCliValueMax = 256,
                   kClpCliPairsMax = 100;
