// The clause actions that many commands share: the database alias, the
// database name, a file name, the partition scope and SHOW DETAIL. Each
// finds its command's row by cmd_id.
#include <strings.h>

#include <initializer_list>

#include "clp_grammar.h"
#include "clpactions.h"
#include "clpfront.h"
#include "clplexer.h"

namespace {

// A separate sentinel is needed because 0x0 is a real offset in several rows, so zero cannot mean
// that nothing is stored.
constexpr uint32_t kNone = UINT32_MAX;

// A row of a shared action's table.
struct Target {
    // The list only refers to its array. That array lives as long as the row here because the
    // tables are initialized at namespace scope; a row filled from a shorter-lived list would
    // dangle.
    std::initializer_list<int32_t> ids;
    uint32_t offset = kNone;        // the text field; kNone: nothing stored
    int32_t textNumber = CLP_TEXT_NONE;
    // Has an effect only when offset is set too, since store() returns before reaching it for a
    // row without a text field.
    uint32_t setOffset = kNone;     // a number the clause also sets
    uint32_t setWidth = 0;
    uint64_t setValue = 0;
};

// The array reference lets N be deduced, so a table can grow without a count to maintain. The
// first row that lists the current command wins, so an id repeated in a later row of the same
// table would never be reached.
template <size_t N>
const Target* targetOf(const Target (&table)[N]) {
    const int32_t id = clp_cmd_id();
    for (const Target& t : table)
        for (int32_t served : t.ids)
            if (served == id) return &t;
    // Null means the command has no row and the callers refuse the clause. That differs from a row
    // without an offset, such as PING's, where the clause is accepted and nothing is written.
    return nullptr;
}

// The clause's text into the row's field, and the row's number after it.
int store(const Target& t, size_t limit, uint32_t width) {
    if (t.offset == kNone) return 0;
    // The text goes first, so a token that fails to copy returns its code with the row's number
    // still unset.
    if (int rc = clp_copy_token(clp_parm(t.offset, width), limit, t.textNumber)) return rc;
    if (t.setOffset != kNone) clp_put_number(clp_parm(t.setOffset, t.setWidth), t.setValue);
    return 0;
}

// The field handed to store() is one byte wider than this, 9 bytes for 8 characters.
constexpr size_t kAliasMax = 8;

// Offsets belong to each command's own record, so equal numbers in different rows are unrelated
// fields. Where a row also sets a number, the two must not overlap: for LIST APPLICATIONS the
// 4-byte number at 0xc ends at 0x10, just where the alias starts.
const Target kAliases[] = {
    {.ids = {CLP_CMD_ADD_DATALINKS_MANAGER, CLP_CMD_ACTIVATE_DATABASE, CLP_CMD_DEACTIVATE_DATABASE, CLP_CMD_BACKUP,
             CLP_CMD_RESTART_DATABASE, CLP_CMD_RESTORE, CLP_CMD_ROLLFORWARD, CLP_CMD_MIGRATE_DATABASE, CLP_CMD_GET_DB_CFG,
             CLP_CMD_RESET_DB_CFG, CLP_CMD_LIST_BACKUP, CLP_CMD_LIST_FILE_MANAGERS, CLP_CMD_ARCHIVE_LOG,
             CLP_CMD_DROP_DATALINKS_MANAGER, CLP_CMD_CHANGE_DATABASE_COMMENT, CLP_CMD_UNCATALOG_DATABASE,
             CLP_CMD_UNCATALOG_LDAP_DATABASE},
     .offset = 0x0, .textNumber = CLP_TEXT_ALIAS},
    {.ids = {CLP_CMD_CONNECT}, .offset = 0x2, .textNumber = CLP_TEXT_ALIAS, .setOffset = 0x0, .setWidth = 2, .setValue = 4},
    {.ids = {CLP_CMD_DISCONNECT, CLP_CMD_RELEASE}, .offset = 0x2, .textNumber = CLP_TEXT_CONNECTION_ALIAS},
    {.ids = {CLP_CMD_SET_CONNECTION}, .offset = 0x0, .textNumber = CLP_TEXT_CONNECTION_ALIAS},
    {.ids = {CLP_CMD_CREATE_DATABASE}, .offset = 0x3fb, .textNumber = CLP_TEXT_ALIAS},
    {.ids = {CLP_CMD_DROP_DATABASE}, .offset = 0x3e8, .textNumber = CLP_TEXT_ALIAS},
    {.ids = {CLP_CMD_GET_SNAPSHOT, CLP_CMD_GET_HEALTH_SNAPSHOT}, .offset = 0x10, .textNumber = CLP_TEXT_ALIAS},
    {.ids = {CLP_CMD_LIST_APPLICATIONS}, .offset = 0x10, .textNumber = CLP_TEXT_ALIAS, .setOffset = 0xc, .setWidth = 4,
     .setValue = 7},
    {.ids = {CLP_CMD_RESET_MONITOR}, .offset = 0xa, .textNumber = CLP_TEXT_ALIAS, .setOffset = 0x4, .setWidth = 4,
     .setValue = 0},
    {.ids = {CLP_CMD_UPDATE_DB_CFG}, .offset = 0x620, .textNumber = CLP_TEXT_ALIAS},
    {.ids = {CLP_CMD_CATALOG_DATABASE, CLP_CMD_CATALOG_GLOBAL_DATABASE, CLP_CMD_CATALOG_LDAP_DATABASE},
     .offset = 0x13, .textNumber = CLP_TEXT_ALIAS},
    {.ids = {CLP_CMD_GET_ALERT_CFG}, .offset = 0x314, .textNumber = CLP_TEXT_ALIAS},
    {.ids = {CLP_CMD_RESET_ALERT_CFG}, .offset = 0x30c, .textNumber = CLP_TEXT_ALIAS},
    {.ids = {CLP_CMD_UPDATE_ALERT_CFG}, .offset = 0x2c, .textNumber = CLP_TEXT_ALIAS},
    {.ids = {CLP_CMD_PING}},
};

// Database names: at most 16 characters, 8 for the DCS directory, 18 for
// CATALOG LDAP DATABASE, whose alias begins 19 bytes after the name.
struct NameTarget {
    std::initializer_list<int32_t> ids;
    uint32_t offset;
    // Kept per row, unlike the aliases' single limit; the field width is derived from it as limit
    // + 1.
    size_t limit;
};

// The limits are bound to the record layout. For CATALOG LDAP DATABASE, 18 characters plus one
// byte fill 0x0 to 0x12 and the alias row starts at 0x13, so a larger limit would run into the
// alias.
const NameTarget kDatabaseNames[] = {
    {.ids = {CLP_CMD_CREATE_DATABASE}, .offset = 0x3e8, .limit = 16},
    {.ids = {CLP_CMD_CREATE_TOOLS_CATALOG, CLP_CMD_DROP_TOOLS_CATALOG, CLP_CMD_CATALOG_DATABASE}, .offset = 0x0, .limit = 16},
    {.ids = {CLP_CMD_CATALOG_LDAP_DATABASE}, .offset = 0x0, .limit = 18},
    {.ids = {CLP_CMD_CATALOG_DCS_DATABASE, CLP_CMD_UNCATALOG_DCS_DATABASE}, .offset = 0x25, .limit = 8},
};

// With the extra byte a file field takes 261 bytes, or 0x105. The layouts depend on it: BIND has
// its file at 0x0 and its message file at 0x105, and LOAD's message file at 0x1ab34 ends at
// 0x1ac39, where its file name begins.
constexpr size_t kFileNameMax = 260;

const Target kFileNames[] = {
    {.ids = {CLP_CMD_BIND, CLP_CMD_PRECOMPILE, CLP_CMD_GET_ROUTINE, CLP_CMD_PUT_ROUTINE}, .offset = 0x0,
     .textNumber = CLP_TEXT_FILE_NAME},
    {.ids = {CLP_CMD_INVOKE, CLP_CMD_CALL}, .offset = 0x0, .textNumber = CLP_TEXT_PROCEDURE_NAME},
    {.ids = {CLP_CMD_EXPORT, CLP_CMD_IMPORT}, .offset = 0x1fa4, .textNumber = CLP_TEXT_FILE_NAME},
    {.ids = {CLP_CMD_INSPECT}, .offset = 0x1ba, .textNumber = CLP_TEXT_FILE_NAME},
    {.ids = {CLP_CMD_ROLLFORWARD}, .offset = 0x69e, .textNumber = CLP_TEXT_FILE_NAME},
    {.ids = {CLP_CMD_FETCH}, .offset = 0x10048, .textNumber = CLP_TEXT_FILE_NAME},
    {.ids = {CLP_CMD_LOAD}, .offset = 0x1ac39, .textNumber = CLP_TEXT_FILE_NAME},
    {.ids = {CLP_CMD_QUERY_LOAD}, .offset = 0x109, .textNumber = CLP_TEXT_FILE_NAME},
};

// The MESSAGES file of the commands that name one: the field, and a flag
// (LOAD's) or a word (QUERY LOAD's first) that the clause sets to 1.
const Target kMessageFiles[] = {
    {.ids = {CLP_CMD_BIND, CLP_CMD_PRECOMPILE}, .offset = 0x105, .textNumber = CLP_TEXT_FILE_NAME},
    {.ids = {CLP_CMD_EXPORT}, .offset = 0x19c68, .textNumber = CLP_TEXT_FILE_NAME},
    {.ids = {CLP_CMD_IMPORT}, .offset = 0x1bc24, .textNumber = CLP_TEXT_FILE_NAME},
    {.ids = {CLP_CMD_LOAD}, .offset = 0x1ab34, .textNumber = CLP_TEXT_FILE_NAME, .setOffset = 0x1ab30, .setWidth = 4,
     .setValue = 1},
    {.ids = {CLP_CMD_QUERY_LOAD}, .offset = 0x4, .textNumber = CLP_TEXT_FILE_NAME, .setOffset = 0x0, .setWidth = 4,
     .setValue = 1},
};

// QUERY LOAD: TABLE and a table name, or the message file's name.
int queryLoadChoice() {
    // kFile repeats the QUERY LOAD offset of kFileNames, and the two must change together, because
    // the address stored below points at the text that store() has already put there.
    constexpr uint32_t kFile = 0x109, kIsFile = 0x534, kFileAddress = 0x538;
    constexpr uint32_t kFull = 0x318, kSchema = 0x45a, kName = 0x479;
    // The length test keeps longer names that merely begin with the word, such as tables.msg, from
    // being taken as the keyword. In this branch the file mark and address stay untouched.
    if (clp_scanner.token_length == 5 && strncasecmp(clp_scanner.token_text, "TABLE", 5) == 0)
        return clp_read_qualified_name(clp_kw_TABLE, CLP_TEXT_TABLE_NAME, clp_parm(kSchema, kName - kSchema),
                                       clp_parm(kName, 0x4fc - kName), clp_parm(kFull, kSchema - kFull), 128);
    clp_put_number(clp_parm(kIsFile, 4), 1);
    // The record holds an offset marked with CLP_ADDRESS_OFFSET, not a pointer.
    clp_put_number(clp_parm(kFileAddress, 4), CLP_ADDRESS_OFFSET | kFile);
    return 0;
}

struct Scope {
    std::initializer_list<int32_t> ids;
    uint32_t offset, width;
};

const Scope kScopes[] = {
    {.ids = {CLP_CMD_ARCHIVE_LOG}, .offset = 0x428, .width = 2},
    {.ids = {CLP_CMD_INSPECT}, .offset = 0x2e4, .width = 2},
    {.ids = {CLP_CMD_REORG}, .offset = 0x2a0, .width = 2},
    {.ids = {CLP_CMD_ROLLFORWARD}, .offset = 0x55c, .width = 4},
};

bool served(std::initializer_list<int32_t> ids) {
    const int32_t id = clp_cmd_id();
    for (int32_t s : ids)
        if (s == id) return true;
    return false;
}

// SHOW DETAIL of the LIST TABLES family: the query numbers move with it.
void listTablesDetail() {
    constexpr uint32_t kPackages = 4, kPackagesDetail = 8, kGroups = 21;
    const kvtRecordField base = clp_parm(0x0, 4), query = clp_parm(0x4, 4);
    // Read once up front, because the package case overwrites base. Running the clause again
    // changes nothing more: base is then 8, not 4, and the group case computes its query from
    // base, giving 22 each time.
    const uint64_t b = clp_get_number(base);
    if (b == kGroups) {
        clp_put_number(query, b + 1);
        return;
    }
    clp_put_number(clp_parm(0xc, 4), 1);
    if (b == kPackages) {
        clp_put_number(base, kPackagesDetail);
        // The query moves by the same 4 as base, so a query of 5 under base 4 becomes 9 under base
        // 8.
        clp_put_number(query, clp_get_number(query) + 4);
    }
}

}  // namespace

int clp_act_alias(sqlagp_parser*) {
    const Target* t = targetOf(kAliases);
    return t ? store(*t, kAliasMax, kAliasMax + 1) : clp_not_served();
}

int clp_act_database_name(sqlagp_parser*) {
    const int32_t id = clp_cmd_id();
    for (const NameTarget& t : kDatabaseNames)
        for (int32_t s : t.ids)
            if (s == id) return clp_copy_token(clp_parm(t.offset, static_cast<uint32_t>(t.limit + 1)), t.limit,
                                               CLP_TEXT_DATABASE_NAME);
    return clp_not_served();
}

int clp_act_file_name(sqlagp_parser*) {
    const Target* t = targetOf(kFileNames);
    if (!t) return clp_not_served();
    if (int rc = store(*t, kFileNameMax, kFileNameMax + 1)) return rc;
    // Only QUERY LOAD needs a second step, and it runs after the copy has succeeded because the
    // same token may turn out to be the word TABLE.
    return clp_cmd_id() == CLP_CMD_QUERY_LOAD ? queryLoadChoice() : 0;
}

int clp_act_partition_scope(sqlagp_parser*) {
    const int16_t matched = clp_parser.current_token;
    // Stays -1 for any other token, which then ends in the refusal below instead of being stored
    // as a huge unsigned number.
    int scope = -1;
    if (matched == clp_kw_ON) scope = 0;
    if (matched == clp_kw_DBPARTITIONNUMS || matched == clp_kw_NODENUMS || matched == clp_kw_NODES) scope = 1;
    if (matched == clp_kw_EXCEPT) scope = 2;
    for (const Scope& s : kScopes)
        if (served(s.ids) && scope >= 0) {
            // Each call overwrites the same field, so when several of these words are matched in
            // one statement the last one decides: ON gives 0, a following NODES 1, and EXCEPT 2.
            clp_put_number(clp_parm(s.offset, s.width), static_cast<uint64_t>(scope));
            return 0;
        }
    return clp_not_served();
}

int clp_act_show_detail(sqlagp_parser*) {
    switch (clp_cmd_id()) {
    case CLP_CMD_DESCRIBE_TABLE: {
        const kvtRecordField kind = clp_parm(0x0, 4);
        // The result depends on the kind already stored, so the kind must be set before this
        // action, and the action should run once: 23 becomes 24, but a second pass would turn 24
        // into 26.
        clp_put_number(kind, clp_get_number(kind) == 23 ? 24 : 26);
        return 0;
    }
    case CLP_CMD_LIST_APPLICATIONS: clp_put_number(clp_parm(0x36, 2), 1); return 0;
    case CLP_CMD_LIST_NODE_DIRECTORY: clp_put_number(clp_parm(0x4, 4), 1); return 0;
    case CLP_CMD_LIST_TABLES: listTablesDetail(); return 0;
    case CLP_CMD_LIST_TABLESPACES: clp_put_number(clp_parm(0x0, 2), 1); return 0;
    case CLP_CMD_LIST_TABLESPACE_CONTAINERS: clp_put_number(clp_parm(0x4, 2), 1); return 0;
    default: return clp_not_served();
    }
}

int clp_act_dcs_detail(sqlagp_parser*) {
    if (clp_cmd_id() != CLP_CMD_LIST_DCS_APPLICATIONS) return clp_not_served();
    const int16_t matched = clp_parser.current_token;
    // Other tokens are refused here, which lets the choice below treat everything but DETAIL as
    // EXTENDED.
    if (matched != clp_kw_DETAIL && matched != clp_kw_EXTENDED) return clp_not_served();
    clp_put_number(clp_parm(0x34, 2), matched == clp_kw_DETAIL ? 1 : 2);
    return 0;
}

int clp_act_messages_file(sqlagp_parser*) {
    const Target* t = targetOf(kMessageFiles);
    if (!t) return clp_not_served();
    if (int rc = store(*t, kFileNameMax, kFileNameMax + 1)) return rc;
    // Cleared only once the user's file name is stored; after a refusal or a failed copy the flag
    // keeps its earlier value.
    clp_msgfile_is_temp = 0;
    return 0;
}
