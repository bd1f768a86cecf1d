// The monitor commands' actions (the switches, GET SNAPSHOT FOR DATABASE
// MANAGER, RESET MONITOR, the application and active-database lists and
// their partition scope), SET UTIL_IMPACT_PRIORITY and GET ROUTINE.
#include <cstring>

#include "clp_grammar.h"
#include "clpactions.h"
#include "clpfront.h"
#include "clphandlers.h"
#include "clplexer.h"

namespace {

// Later actions test clp_cmd_id() before they write, so each command's opening action must come
// through here first. The name kept in cmd_name is taken from the same id, so the two agree.
void begin(int32_t id) {
    clp_set_cmd_id(id);
    cmd_name = clp_command_info(id).name;
}

// The cast extends the sign: -2 becomes a 64-bit value whose low 16 bits are 0xFFFE, which a
// signed 16-bit word reads as -2 again.
void put16(uint32_t offset, int64_t value) { clp_put_number(clp_parm(offset, 2), static_cast<uint64_t>(value)); }
void put32(uint32_t offset, int64_t value) { clp_put_number(clp_parm(offset, 4), static_cast<uint64_t>(value)); }

// Both values share one word with the number that clp_act_scope_partition reads, so a later scope
// clause replaces the default.
constexpr int16_t kCurrentPartition = -1, kGlobal = -2;

// The 16-bit partition scope word of each monitor command.
struct ScopeWord {
    int32_t id;
    uint32_t offset;
};

// A command without a row, such as LIST_DCS_APPLICATIONS, has its scope clauses answered with
// clp_not_served(). GET_HEALTH_SNAPSHOT has a row for those clauses, although no action here
// begins it.
constexpr ScopeWord kScopeWords[] = {
    {CLP_CMD_GET_MONITOR_SWITCHES, 0x0},   {CLP_CMD_GET_DBM_MONITOR_SWITCHES, 0x34},
    {CLP_CMD_UPDATE_MONITOR_SWITCHES, 0x78}, {CLP_CMD_RESET_MONITOR, 0x1e},
    {CLP_CMD_GET_SNAPSHOT, 0x142},         {CLP_CMD_LIST_ACTIVE_DATABASES, 0x142},
    {CLP_CMD_GET_HEALTH_SNAPSHOT, 0x8c},   {CLP_CMD_LIST_APPLICATIONS, 0x34},
};

const ScopeWord* scopeWord() {
    for (const ScopeWord& s : kScopeWords)
        if (s.id == clp_cmd_id()) return &s;
    return nullptr;
}

// The first action of a command with a scope: the current partition.
void beginWithScope(int32_t id) {
    // The id must be set first, because scopeWord() searches by the current command. The result is
    // used untested, so the id passed in must have a row in kScopeWords.
    begin(id);
    put16(scopeWord()->offset, kCurrentPartition);
}

// UPDATE MONITOR SWITCHES: the work word that ON and OFF set, and the seven
// switch words, 2 (leave unchanged) until a switch is named.
constexpr uint32_t kSwitchWork = 0x4;

struct Switch {
    int16_t keyword;
    uint32_t offset;
};

// Rows are found by keyword, so their order is free. The words lie 0x10 apart, from 0x8 to 0x68.
constexpr Switch kSwitches[] = {
    {clp_kw_UOW, 0x8},        {clp_kw_STATEMENT, 0x18}, {clp_kw_TABLE, 0x28},    {clp_kw_BUFFERPOOL, 0x38},
    {clp_kw_LOCK, 0x48},      {clp_kw_SORT, 0x58},      {clp_kw_TIMESTAMP, 0x68},
};

constexpr uint32_t kUnchanged = 2;
// The routine's name at +105 would reach the SPECIFIC word at +206 and the
// type at +208 beyond 256 characters: it is kept to the room before them.
constexpr uint32_t kRoutineName = 0x105, kRoutineSpecific = 0x206;
// 0x206 - 0x105 - 1 is 256 characters; with the terminator the field takes 257 bytes and ends at
// 0x205, just before the SPECIFIC word.
constexpr size_t kRoutineNameMax = kRoutineSpecific - kRoutineName - 1;

}  // namespace

int clp_act_switches_get(sqlagp_parser*) {
    beginWithScope(CLP_CMD_GET_MONITOR_SWITCHES);
    return 0;
}

int clp_act_dbm_switches_get(sqlagp_parser*) {
    beginWithScope(CLP_CMD_GET_DBM_MONITOR_SWITCHES);
    // The word at 0xc differs by request: 1 here and in clp_act_snapshot_dbm, 9 for active
    // databases, 11 for applications and 12 for DCS applications.
    put32(0x4, 1);
    put32(0xc, 1);
    return 0;
}

int clp_act_switches_update(sqlagp_parser*) {
    beginWithScope(CLP_CMD_UPDATE_MONITOR_SWITCHES);
    for (const Switch& s : kSwitches) put32(s.offset, kUnchanged);
    return 0;
}

int clp_act_switch_state(sqlagp_parser*) {
    if (clp_cmd_id() != CLP_CMD_UPDATE_MONITOR_SWITCHES) return clp_not_served();
    // The state is parked because the switch it belongs to is stored by clp_act_switch_word, which
    // must run afterwards. Any token other than ON counts as 0.
    put32(kSwitchWork, clp_parser.current_token == clp_kw_ON ? 1 : 0);
    return 0;
}

// After ON or OFF, the switch keyword is the token before it.
int clp_act_switch_word(sqlagp_parser*) {
    if (clp_cmd_id() != CLP_CMD_UPDATE_MONITOR_SWITCHES) return clp_not_served();
    for (const Switch& s : kSwitches)
        if (s.keyword == clp_parser.last_token) {
            // For LOCK with ON, the work word holds 1 and 0x48 changes from 2 to 1, while switches
            // not named keep 2.
            put32(s.offset, static_cast<int64_t>(clp_get_number(clp_parm(kSwitchWork, 4))));
            return 0;
        }
    return clp_not_served();
}

int clp_act_monitor_reset(sqlagp_parser*) {
    beginWithScope(CLP_CMD_RESET_MONITOR);
    put16(0x8, 0);
    return 0;
}

int clp_act_monitor_all(sqlagp_parser*) {
    if (clp_cmd_id() != CLP_CMD_RESET_MONITOR) return clp_not_served();
    put32(0x4, 1);
    kvtPutText(cmdcb, sizeof cmdcb, clp_parm(0xa, 9), "", 0);
    return 0;
}

int clp_act_monitor_dcs(sqlagp_parser*) {
    if (clp_cmd_id() != CLP_CMD_RESET_MONITOR) return clp_not_served();
    put16(0x8, 1);
    return 0;
}

int clp_act_scope_global(sqlagp_parser*) {
    const ScopeWord* s = scopeWord();
    if (!s) return clp_not_served();
    put16(s->offset, kGlobal);
    return 0;
}

int clp_act_scope_partition(sqlagp_parser*) {
    const ScopeWord* s = scopeWord();
    return s ? clp_token_to_short(clp_parm(s->offset, 2)) : clp_not_served();
}

int clp_act_snapshot_start(sqlagp_parser*) {
    // Starts with 0 at 0x4; clp_act_snapshot_dbm then turns it to 1 and fills 0xc, so this action
    // has to run before it.
    beginWithScope(CLP_CMD_GET_SNAPSHOT);
    put32(0x4, 0);
    put16(0x13c, 0);
    put16(0x13e, 0);
    put16(0x140, 0);
    return 0;
}

int clp_act_snapshot_dbm(sqlagp_parser*) {
    if (clp_cmd_id() != CLP_CMD_GET_SNAPSHOT) return clp_not_served();
    put32(0x4, 1);
    put32(0xc, 1);
    put16(0x140, 0);
    return 0;
}

int clp_act_active_databases(sqlagp_parser*) {
    beginWithScope(CLP_CMD_LIST_ACTIVE_DATABASES);
    put32(0x4, 1);
    put32(0xc, 9);
    put16(0x13c, 0);
    put16(0x140, 0);
    return 0;
}

int clp_act_applications_list(sqlagp_parser*) {
    beginWithScope(CLP_CMD_LIST_APPLICATIONS);
    put32(0x4, 1);
    put32(0xc, 11);
    put16(0x36, 0);
    return 0;
}

int clp_act_dcs_applications(sqlagp_parser*) {
    // Uses begin() alone, since beginWithScope() needs a scope row that this command lacks.
    begin(CLP_CMD_LIST_DCS_APPLICATIONS);
    put32(0x4, 1);
    put32(0xc, 12);
    put16(0x34, 0);
    put16(0x140, 0);
    return 0;
}

int clp_act_impact_priority(sqlagp_parser*) {
    begin(CLP_CMD_SET_UTIL_IMPACT_PRIORITY);
    return 0;
}

int clp_act_impact_utility(sqlagp_parser*) {
    if (clp_cmd_id() != CLP_CMD_SET_UTIL_IMPACT_PRIORITY) return clp_not_served();
    return clp_token_to_uint32(clp_parm(0x0, 4));
}

int clp_act_impact_value(sqlagp_parser*) {
    if (clp_cmd_id() != CLP_CMD_SET_UTIL_IMPACT_PRIORITY) return clp_not_served();
    return clp_token_to_uint32(clp_parm(0x4, 4));
}

int clp_act_routine_get(sqlagp_parser*) {
    begin(CLP_CMD_GET_ROUTINE);
    put16(0x206, 0);
    // -1 remains when no type clause runs, which keeps that case apart from the 1, 2 and 3 of
    // clp_act_routine_type.
    put32(0x208, -1);
    put32(0x314, 0);
    return 0;
}

int clp_act_routine_specific(sqlagp_parser*) {
    if (clp_cmd_id() != CLP_CMD_GET_ROUTINE) return clp_not_served();
    put16(0x206, 1);
    return 0;
}

int clp_act_routine_type(sqlagp_parser*) {
    if (clp_cmd_id() != CLP_CMD_GET_ROUTINE) return clp_not_served();
    const int16_t t = clp_parser.current_token;
    // Any keyword other than FUNCTION or METHOD gives 3, so the choice relies on which tokens the
    // grammar lets reach this action.
    put32(0x208, t == clp_kw_FUNCTION ? 1 : t == clp_kw_METHOD ? 2 : 3);
    return 0;
}

int clp_act_routine_name(sqlagp_parser*) {
    if (clp_cmd_id() != CLP_CMD_GET_ROUTINE) return clp_not_served();
    return clp_copy_token(clp_parm(kRoutineName, kRoutineNameMax + 1), kRoutineNameMax, CLP_TEXT_FILE_NAME);
}

int clp_act_routine_hide_body(sqlagp_parser*) {
    if (clp_cmd_id() != CLP_CMD_GET_ROUTINE) return clp_not_served();
    put32(0x314, 1);
    return 0;
}
