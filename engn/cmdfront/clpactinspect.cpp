// The actions of INSPECT (its operation, positions, levels by object kind,
// error limit, output and results file) and of REORG TABLE and REORG
// INDEXES ALL FOR TABLE (kind, table, mode, access, cleanup).
#include <cstring>
#include <string>

#include "clp_grammar.h"
#include "clpactions.h"
#include "clpfront.h"
#include "clplexer.h"

namespace {

// Turns the words of an INSPECT or REORG statement into numbers and texts at fixed offsets of
// cmd_parms. A command's opening action sets cmd_id and a few defaults; the clause actions that
// follow check that id, store the current token or a code looked up for it, and answer 0 or a
// rejection. The two commands lay different records over the same bytes, so the id check keeps a
// clause from writing into the other's layout. Some clauses cooperate through the record itself:
// one leaves a selector there that a later one reads back.
enum : int32_t {
    kTextSchema = 485,
    kTextTablespace = 600,
};

// INSPECT's record.
constexpr uint32_t kTablespaceName = 0x0, kTable = 0x13, kSchema = 0x94, kResults = 0xb5, kOperation = 0x2c4;
constexpr uint32_t kTablespaceId = 0x2c8, kObjectId = 0x2cc, kPages = 0x2d0, kNumber = 0x2d4, kFormat = 0x2d8;
// kLevels is an array of six 16-bit slots, one for each code in kLevelKinds: 0x2e8 + 6 * 2 =
// 0x2f4, exactly where kLevelKind starts. A seventh kind would overwrite the selector.
constexpr uint32_t kPhysical = 0x2dc, kBegin = 0x2e0, kScope = 0x2e4, kLevels = 0x2e8, kLevelKind = 0x2f4;
constexpr uint32_t kErrorLimit = 0x2f8, kCatalog = 0x2fc, kErrorState = 0x2fe, kKeep = 0x300;
// These limits leave out the terminator, so the fields are made one byte wider: 18 + 1 = 0x13,
// where kTable starts, and 0x13 + 129 = 0x94, where kSchema starts.
constexpr size_t kTablespaceMax = 18, kTableMax = 128, kSchemaMax = 30, kFileMax = 260;

// REORG's record (ALLOW ... ACCESS at +27e and CLEANUP ONLY at +29c are
// written by the data movement commands' actions, clpactdatamove.cpp).
constexpr uint32_t kReorgKind = 0x0, kReorgFull = 0x2, kReorgSchema = 0x144, kReorgTable = 0x163, kReorgNameEnd = 0x1e4;
constexpr uint32_t kLongLobData = 0x296, kNoTruncate = 0x298, kReorgMode = 0x29a;
constexpr uint32_t kType1 = 0x29e, kReorgScope = 0x2a0;

void put(uint32_t offset, uint32_t width, uint64_t value) { clp_put_number(clp_parm(offset, width), value); }
uint64_t get(uint32_t offset, uint32_t width) { return clp_get_number(clp_parm(offset, width)); }
bool inspecting() { return clp_cmd_id() == CLP_CMD_INSPECT; }
bool reorganising() { return clp_cmd_id() == CLP_CMD_REORG; }
int16_t current() { return clp_parser.current_token; }

struct Code {
    int16_t keyword;
    uint32_t value;
};

// On a miss *value is left untouched, so a caller must test the answer before storing it.
template <size_t N>
bool lookup(const Code (&codes)[N], int16_t keyword, uint32_t* value) {
    for (const Code& c : codes)
        if (c.keyword == keyword) {
            *value = c.value;
            return true;
        }
    return false;
}

// DATABASE and DB are synonyms sharing 3. The codes from PAGE on start at 65537 (0x10001) and do
// not fit 16 bits, so the operation has to be stored four bytes wide.
const Code kOperations[] = {
    {clp_kw_RESTART, 2},      {clp_kw_DATABASE, 3},     {clp_kw_DB, 3},       {clp_kw_TABLESPACE, 4},
    {clp_kw_TABLE, 5},        {clp_kw_PAGE, 65537},     {clp_kw_EMP, 65538},  {clp_kw_DATA, 65539},
    {clp_kw_INDEX, 65540},    {clp_kw_BLOCKMAP, 65541},
};
const Code kLevelKinds[] = {{clp_kw_EXTENTMAP, 0}, {clp_kw_DATA, 1}, {clp_kw_BLOCKMAP, 2},
                            {clp_kw_INDEX, 3},     {clp_kw_LONG, 4}, {clp_kw_LOB, 5}};
// The levels go into 16-bit slots, where HIGH fits only as an unsigned number; read back as a
// signed short it would be -16384.
const Code kLevelWords[] = {{clp_kw_NORMAL, 0}, {clp_kw_NONE, 1}, {clp_kw_LOW, 16384}, {clp_kw_HIGH, 49152}};
const Code kFormats[] = {{clp_kw_HEX, 1}, {clp_kw_BRIEF, 2}, {clp_kw_DETAIL, 3}, {clp_kw_DEL, 4}};
const Code kModes[] = {{clp_kw_INPLACE, 9}, {clp_kw_STOP, 10}, {clp_kw_PAUSE, 11}, {clp_kw_RESUME, 12}};

}  // namespace

// ---------------------------------------------------------------- INSPECT

int clp_act_inspect(sqlagp_parser*) {
    clp_set_cmd_id(CLP_CMD_INSPECT);
    cmd_name = clp_command_info(CLP_CMD_INSPECT).name;
    put(kScope, 2, 1);
    // 0xffff matches no kind, so a level word that comes before any kind word is refused in
    // clp_act_level. A plain 0 would pass there as EXTENTMAP.
    put(kLevelKind, 2, 0xffff);
    return 0;
}

int clp_act_inspect_operation(sqlagp_parser*) {
    uint32_t operation = 0;
    if (!inspecting() || !lookup(kOperations, current(), &operation)) return clp_not_served();
    put(kOperation, 4, operation);
    return 0;
}

int clp_act_begin_tbspaceid(sqlagp_parser*) {
    if (!inspecting()) return clp_not_served();
    // clp_act_begin_objectid reads this 1 back to learn that a table space id came first.
    put(kBegin, 4, 1);
    return clp_token_to_int(clp_parm(kTablespaceId, 4));
}

// OBJECTID after BEGIN TBSPACEID (1 becomes 3) or after BEGIN alone (0
// becomes 2).
int clp_act_begin_objectid(sqlagp_parser*) {
    if (!inspecting()) return clp_not_served();
    const uint64_t begin = get(kBegin, 4);
    // 2 and 3 mean that an object id has already been taken after BEGIN, so a second one is
    // refused.
    if (begin != 0 && begin != 1) return clp_not_served();
    put(kBegin, 4, begin == 1 ? 3 : 2);
    return clp_token_to_int(clp_parm(kObjectId, 4));
}

// Fills the same field as clp_act_begin_tbspaceid but leaves kBegin alone; only kBegin tells the
// two forms apart afterwards. The object id is shared between its two actions in the same way.
int clp_act_inspect_tbspaceid(sqlagp_parser*) {
    return inspecting() ? clp_token_to_int(clp_parm(kTablespaceId, 4)) : clp_not_served();
}

int clp_act_inspect_objectid(sqlagp_parser*) {
    return inspecting() ? clp_token_to_int(clp_parm(kObjectId, 4)) : clp_not_served();
}

namespace {

// The flags served here lie two bytes apart (0x2fc, 0x2fe, 0x300), so the width must stay 2: a
// four-byte write would also zero the next flag.
int flag(uint32_t offset) {
    if (!inspecting()) return clp_not_served();
    put(offset, 2, 1);
    return 0;
}

}  // namespace

int clp_act_catalog_consistency(sqlagp_parser*) { return flag(kCatalog); }
int clp_act_error_state(sqlagp_parser*) { return flag(kErrorState); }
int clp_act_inspect_keep(sqlagp_parser*) { return flag(kKeep); }

// DEFAULT and ALL are stored as the two ends of the unsigned 32-bit range, 0 and 0xffffffff; any
// other token must read as a number. A typed 0 therefore ends up the same as DEFAULT.
int clp_act_error_limit(sqlagp_parser*) {
    if (!inspecting()) return clp_not_served();
    if (current() == clp_kw_DEFAULT) {
        put(kErrorLimit, 4, 0);
        return 0;
    }
    if (current() == clp_kw_ALL) {
        put(kErrorLimit, 4, 0xffffffffu);
        return 0;
    }
    return clp_token_to_int(clp_parm(kErrorLimit, 4));
}

int clp_act_level_kind(sqlagp_parser*) {
    uint32_t kind = 0;
    if (!inspecting() || !lookup(kLevelKinds, current(), &kind)) return clp_not_served();
    put(kLevelKind, 2, kind);
    return 0;
}

// Applies a level word to the kind that clp_act_level_kind noted last. After INDEX (3), LOW writes
// 16384 at 0x2e8 + 2 * 3 = 0x2ee. The kind is not reset, so another level word without a new kind
// replaces the first.
int clp_act_level(sqlagp_parser*) {
    uint32_t level = 0;
    const uint64_t kind = get(kLevelKind, 2);
    // The bound on kind must hold before the write below, as kind becomes part of the offset.
    if (!inspecting() || kind > 5 || !lookup(kLevelWords, current(), &level)) return clp_not_served();
    put(kLevels + 2 * static_cast<uint32_t>(kind), 2, level);
    return 0;
}

int clp_act_inspect_results(sqlagp_parser*) {
    if (!inspecting()) return clp_not_served();
    return clp_copy_token(clp_parm(kResults, kFileMax + 1), kFileMax, CLP_TEXT_FILE_NAME);
}

int clp_act_inspect_tablespace_name(sqlagp_parser*) {
    if (!inspecting()) return clp_not_served();
    return clp_read_name(clp_kw_NAME, kTextTablespace, clp_parm(kTablespaceName, kTablespaceMax + 1), kTablespaceMax);
}

// The table name; the word NULL leaves it empty.
int clp_act_inspect_table(sqlagp_parser*) {
    if (!inspecting()) return clp_not_served();
    // The name goes through a local string so that it can be compared and emptied before anything
    // reaches the record; a refused name returns early and leaves the field as it was.
    std::string name;
    if (int rc = clp_read_name_text(clp_kw_NAME, CLP_TEXT_TABLE_NAME, kTableMax, &name)) return rc;
    if (name == "NULL") name.clear();
    clp_put_cmdcb_text(clp_parm(kTable, kTableMax + 1), name);
    return 0;
}

int clp_act_inspect_schema(sqlagp_parser*) {
    if (!inspecting()) return clp_not_served();
    return clp_read_name(clp_kw_SCHEMA, kTextSchema, clp_parm(kSchema, kSchemaMax + 1), kSchemaMax);
}

int clp_act_format_output(sqlagp_parser*) {
    uint32_t format = 0;
    if (!inspecting() || !lookup(kFormats, current(), &format)) return clp_not_served();
    put(kFormat, 4, format);
    return 0;
}

int clp_act_logical_order(sqlagp_parser*) {
    if (!inspecting()) return clp_not_served();
    put(kPhysical, 4, current() == clp_kw_PHYSICAL ? 1 : 0);
    return 0;
}

// The page clauses use the uint32 conversion, which is stricter than the one for the ids above:
// besides a minus sign it refuses non-canonical forms such as +5 or 007.
int clp_act_pages_first(sqlagp_parser*) {
    return inspecting() ? clp_token_to_uint32(clp_parm(kPages, 4)) : clp_not_served();
}

int clp_act_pages_number(sqlagp_parser*) {
    return inspecting() ? clp_token_to_uint32(clp_parm(kNumber, 4)) : clp_not_served();
}

// ---------------------------------------------------------------- REORG

namespace {

// Common opening of both REORG forms, told apart only by kind. The id is set before the name is
// read because the name reader's rules depend on the command. Widths come from neighbouring
// offsets: 0x163 - 0x144 = 31 bytes for a schema of 30, and 0x1e4 - 0x163 = 129 for a table name
// of 128, each with its terminator.
int reorgStart(uint16_t kind) {
    clp_set_cmd_id(CLP_CMD_REORG);
    cmd_name = clp_command_info(CLP_CMD_REORG).name;
    put(kReorgKind, 2, kind);
    put(kReorgScope, 2, 1);
    // +1e4 and +2a8 stay as the parse found them: cleared.
    return clp_read_qualified_name(clp_kw_TABLE, CLP_TEXT_TABLE_NAME, clp_parm(kReorgSchema, kReorgTable - kReorgSchema),
                                   clp_parm(kReorgTable, kReorgNameEnd - kReorgTable),
                                   clp_parm(kReorgFull, kReorgSchema - kReorgFull), 128);
}

}  // namespace

int clp_act_reorg_table(sqlagp_parser*) { return reorgStart(1); }
int clp_act_reorg_indexes(sqlagp_parser*) { return reorgStart(2); }

// INPLACE, then STOP, PAUSE or RESUME in its place.
int clp_act_reorg_mode(sqlagp_parser*) {
    uint32_t mode = 0;
    if (!reorganising() || !lookup(kModes, current(), &mode)) return clp_not_served();
    // The field holds one mode, so a later word replaces an earlier one: 9 from INPLACE followed
    // by 11 from PAUSE leaves 11.
    put(kReorgMode, 2, mode);
    return 0;
}

// ALLOW NO, READ or WRITE ACCESS: the word before ACCESS.
int clp_act_notruncate(sqlagp_parser*) {
    if (!reorganising()) return clp_not_served();
    put(kNoTruncate, 2, 1);
    return 0;
}

int clp_act_longlobdata(sqlagp_parser*) {
    if (!reorganising()) return clp_not_served();
    put(kLongLobData, 2, 1);
    return 0;
}

int clp_act_reorg_type1(sqlagp_parser*) {
    if (!reorganising()) return clp_not_served();
    // The value is 28, not the 1 that the neighbouring flags use, so this action cannot simply be
    // folded into a common set-to-1 helper.
    put(kType1, 2, 28);
    return 0;
}
