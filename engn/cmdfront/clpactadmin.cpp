// The actions of the instance, database and client administration commands:
// each first action sets cmd_id, cmd_name and the defaults of the command's
// record; the clause actions fill it. The user and password clauses, the
// handle lists and the shared client settings have their own actions.
#include <cstring>
#include <string>

#include "clp_grammar.h"
#include "clpactions.h"
#include "clpfront.h"
#include "clplexer.h"
#include "sqlnls.h"

namespace {

enum : int32_t {
    kTextHostname = 270,
    kTextInstance = 290,
    kTextKey = 262,
    kTextNodeName = 370,
    kTextTablespace = 600,
};

constexpr size_t kInstanceMax = 8, kTablespaceMax = 18, kKeyMax = 1023, kDatalinksHostMax = 257;
constexpr uint32_t kPingDefaultSize = 10, kTablespaceEntry = 24, kTablespaceName = 4, kListStep = 5;
constexpr int kTablespaceSlot = 0;
constexpr uint32_t kWriteResume = 2;

kvtRecordField parm(kvtRecordField field) { return clp_parm(field.offset, field.width); }
void put(kvtRecordField field, uint64_t value) { clp_put_number(parm(field), value); }
int copy(kvtRecordField field, size_t limit, int32_t text) { return clp_copy_token(parm(field), limit, text); }

int begin(int32_t id) {
    clp_set_cmd_id(id);
    cmd_name = clp_command_info(id).name;
    return 0;
}

bool is(int32_t id) { return clp_cmd_id() == id; }

// The setting slots of SET CLIENT: its type and value words.
kvtRecordField settingType(uint32_t slot) { return clp_parm(CLPP_client_settings.offset + 4 * slot, 2); }
kvtRecordField settingValue(uint32_t slot) { return clp_parm(CLPP_client_settings.offset + 4 * slot + 2, 2); }

void setting(uint32_t slot, uint16_t type, uint16_t value) {
    clp_put_number(settingType(slot), type);
    clp_put_number(settingValue(slot), value);
}

// The file managers' commands: the function word and the reserved word.
int datalinks(int32_t id, uint32_t function) {
    begin(id);
    put(CLPP_dlm_function, function);
    put(CLPP_dlm_reserved, 0);
    return 0;
}

}  // namespace

int clp_act_attach_start(sqlagp_parser*) { return begin(CLP_CMD_ATTACH); }
int clp_act_detach_start(sqlagp_parser*) { return begin(CLP_CMD_DETACH); }
int clp_act_get_instance(sqlagp_parser*) { return begin(CLP_CMD_GET_INSTANCE); }
int clp_act_get_connection_state(sqlagp_parser*) { return begin(CLP_CMD_GET_CONNECTION_STATE); }
int clp_act_get_authorizations(sqlagp_parser*) { return begin(CLP_CMD_GET_AUTHORIZATIONS); }
int clp_act_query_client(sqlagp_parser*) { return begin(CLP_CMD_QUERY_CLIENT); }
int clp_act_terminate(sqlagp_parser*) { return begin(CLP_CMD_TERMINATE); }
int clp_act_quit(sqlagp_parser*) { return begin(CLP_CMD_QUIT); }
int clp_act_activate_start(sqlagp_parser*) { return begin(CLP_CMD_ACTIVATE_DATABASE); }
int clp_act_deactivate_start(sqlagp_parser*) { return begin(CLP_CMD_DEACTIVATE_DATABASE); }
int clp_act_migrate_start(sqlagp_parser*) { return begin(CLP_CMD_MIGRATE_DATABASE); }
int clp_act_restart_start(sqlagp_parser*) { return begin(CLP_CMD_RESTART_DATABASE); }
int clp_act_drop_database_start(sqlagp_parser*) { return begin(CLP_CMD_DROP_DATABASE); }
int clp_act_unquiesce_database(sqlagp_parser*) { return begin(CLP_CMD_UNQUIESCE_DATABASE); }
int clp_act_unquiesce_instance(sqlagp_parser*) { return begin(CLP_CMD_UNQUIESCE_INSTANCE); }
int clp_act_runtime_degree_start(sqlagp_parser*) { return begin(CLP_CMD_SET_RUNTIME_DEGREE); }
int clp_act_register_start(sqlagp_parser*) { return begin(CLP_CMD_REGISTER); }
int clp_act_deregister_start(sqlagp_parser*) { return begin(CLP_CMD_DEREGISTER); }

int clp_act_instance_name(sqlagp_parser*) {
    if (is(CLP_CMD_ATTACH)) return copy(CLPP_attach_instance, kInstanceMax, kTextInstance);
    if (is(CLP_CMD_UNQUIESCE_INSTANCE)) return copy(CLPP_unquiesce_instance, kInstanceMax, kTextInstance);
    return clp_not_served();
}

int clp_act_force_start(sqlagp_parser*) {
    begin(CLP_CMD_FORCE_APPLICATION);
    put(CLPP_force_mode, 0);
    return 0;
}

int clp_act_runtime_degree(sqlagp_parser*) {
    return is(CLP_CMD_SET_RUNTIME_DEGREE) ? clp_token_to_int(parm(CLPP_runtime_degree)) : clp_not_served();
}

// ---------------------------------------------------------------- RESTART DATABASE

int clp_act_drop_pending(sqlagp_parser*) {
    if (!is(CLP_CMD_RESTART_DATABASE)) return clp_not_served();
    put(CLPP_restart_drop_pending, 1);
    return 0;
}

namespace {

// The table-space lists: RESTART's DROP PENDING and the lists of BACKUP,
// RESTORE and ROLLFORWARD, each in its block slot.
struct TablespaceList {
    int32_t id;
    kvtRecordField count, address;
    int slot;
};

const TablespaceList kTablespaceLists[] = {
    {CLP_CMD_RESTART_DATABASE, CLPP_restart_tablespace_count, CLPP_restart_tablespace_list, kTablespaceSlot},
    {CLP_CMD_BACKUP, {0x464, 4}, {0x468, 4}, 0},
    {CLP_CMD_RESTORE, {0x758, 4}, {0x75c, 4}, 1},
    {CLP_CMD_ROLLFORWARD, {0x554, 4}, {0x558, 4}, 0},
};

}  // namespace

// A table space of a list: one name of at most 18 characters, upper case
// unless delimited, at byte 4 of a new 24-byte entry of the command's block.
int clp_act_pending_tablespace(sqlagp_parser*) {
    const TablespaceList* list = nullptr;
    for (const TablespaceList& l : kTablespaceLists)
        if (is(l.id)) list = &l;
    if (!list) return clp_not_served();
    const size_t length = clp_scanner.token_length;
    const int16_t code = clp_parser.current_token;
    if (length < 1 || length > kTablespaceMax || code == SQLAG_TOKEN_SSTRING) return clp_reject(kTextTablespace);
    std::string name(clp_scanner.token_text, length);
    if (code != SQLAG_TOKEN_DSTRING) sqlnlstoup(name.size(), clp_codepage, name.data());
    if (int rc = clp_list_grow(kTablespaceEntry, parm(list->address), parm(list->count), kListStep, list->slot))
        return rc;
    const uint32_t last = static_cast<uint32_t>(clp_get_number(parm(list->count)) - 1);
    uint8_t* entry = clp_list_element(list->slot, kTablespaceEntry, last);
    if (!entry) return clp_not_served();
    std::memcpy(entry + kTablespaceName, name.data(), name.size());
    return 0;
}

int clp_act_filtering(sqlagp_parser*) {
    if (!is(CLP_CMD_RESTART_DATABASE)) return clp_not_served();
    put(CLPP_restart_filtering, 1);
    return 0;
}

int clp_act_filter_key(sqlagp_parser*) {
    return is(CLP_CMD_RESTART_DATABASE) ? copy(CLPP_restart_filter_key, kKeyMax, kTextKey) : clp_not_served();
}

int clp_act_filter_kind(sqlagp_parser*) {
    if (!is(CLP_CMD_RESTART_DATABASE)) return clp_not_served();
    switch (clp_parser.current_token) {
    case clp_kw_TABLE: put(CLPP_restart_filter_kind, 1); return 0;
    case clp_kw_INDEX: put(CLPP_restart_filter_kind, 2); return 0;
    case clp_kw_TABLESPACE: put(CLPP_restart_filter_kind, 3); return 0;
    default: return clp_not_served();
    }
}

int clp_act_filter_number(sqlagp_parser*) {
    return is(CLP_CMD_RESTART_DATABASE) ? clp_token_to_int(parm(CLPP_restart_filter_number)) : clp_not_served();
}

int clp_act_write_resume(sqlagp_parser*) {
    if (!is(CLP_CMD_RESTART_DATABASE)) return clp_not_served();
    put(CLPP_restart_write_resume, kWriteResume);
    return 0;
}

// ---------------------------------------------------------------- PING

int clp_act_ping_start(sqlagp_parser*) {
    begin(CLP_CMD_PING);
    put(CLPP_ping_request, kPingDefaultSize);
    put(CLPP_ping_response, kPingDefaultSize);
    put(CLPP_ping_times, 1);
    return 0;
}

int clp_act_ping_request(sqlagp_parser*) {
    return is(CLP_CMD_PING) ? clp_token_to_int(parm(CLPP_ping_request)) : clp_not_served();
}

int clp_act_ping_response(sqlagp_parser*) {
    return is(CLP_CMD_PING) ? clp_token_to_int(parm(CLPP_ping_response)) : clp_not_served();
}

int clp_act_ping_times(sqlagp_parser*) {
    return is(CLP_CMD_PING) ? clp_token_to_uint32(parm(CLPP_ping_times)) : clp_not_served();
}

// ---------------------------------------------------------------- SET CLIENT

int clp_act_set_client_start(sqlagp_parser*) {
    begin(CLP_CMD_SET_CLIENT);
    for (uint32_t slot = 0; slot < CLP_CLIENT_SLOTS; ++slot) setting(slot, CLP_CLIENT_UNSET, 0);
    put(CLPP_client_setting_count, CLP_CLIENT_SLOTS);
    return 0;
}

// DISCONNECT, SQLRULES and SYNCPOINT: the keyword just read names the
// setting and its value.
int clp_act_client_choice(sqlagp_parser*) {
    if (!is(CLP_CMD_SET_CLIENT)) return clp_not_served();
    struct Choice {
        int16_t keyword;
        uint32_t slot;
        uint16_t type, value;
    };
    static constexpr Choice kChoices[] = {
        {clp_kw_EXPLICIT, 1, CLP_CLIENT_DISCONNECT, 1}, {clp_kw_CONDITIONAL, 1, CLP_CLIENT_DISCONNECT, 2},
        {clp_kw_AUTOMATIC, 1, CLP_CLIENT_DISCONNECT, 3}, {clp_kw_KVT, 3, CLP_CLIENT_SQLRULES, 1},
        {clp_kw_STD, 3, CLP_CLIENT_SQLRULES, 2},         {clp_kw_ONEPHASE, 4, CLP_CLIENT_SYNCPOINT, 1},
        {clp_kw_TWOPHASE, 4, CLP_CLIENT_SYNCPOINT, 2},   {clp_kw_NONE, 4, CLP_CLIENT_SYNCPOINT, 0},
    };
    for (const Choice& c : kChoices)
        if (c.keyword == clp_parser.current_token) {
            setting(c.slot, c.type, c.value);
            return 0;
        }
    return clp_not_served();
}

int clp_act_client_netbios(sqlagp_parser*) {
    if (!is(CLP_CMD_SET_CLIENT)) return clp_not_served();
    constexpr uint32_t kSlot = 2;
    if (int rc = clp_token_to_ushort(settingValue(kSlot))) return rc;
    clp_put_number(settingType(kSlot), CLP_CLIENT_MAX_NETBIOS);
    return 0;
}

// ---------------------------------------------------------------- file managers

int clp_act_datalinks_add(sqlagp_parser*) { return datalinks(CLP_CMD_ADD_DATALINKS_MANAGER, CLP_DLM_ADD); }
int clp_act_datalinks_drop(sqlagp_parser*) { return datalinks(CLP_CMD_DROP_DATALINKS_MANAGER, CLP_DLM_DROP); }
int clp_act_datalinks_list(sqlagp_parser*) { return datalinks(CLP_CMD_LIST_FILE_MANAGERS, CLP_DLM_LIST); }

int clp_act_datalinks_node(sqlagp_parser*) {
    if (!is(CLP_CMD_ADD_DATALINKS_MANAGER)) return clp_not_served();
    put(CLPP_dlm_kind, 0);
    return copy(CLPP_dlm_host, kDatalinksHostMax, kTextNodeName);
}

int clp_act_datalinks_cell(sqlagp_parser*) {
    if (!is(CLP_CMD_ADD_DATALINKS_MANAGER)) return clp_not_served();
    put(CLPP_dlm_kind, 1);
    return copy(CLPP_dlm_host, kDatalinksHostMax, kTextNodeName);
}

int clp_act_datalinks_port(sqlagp_parser*) {
    return is(CLP_CMD_ADD_DATALINKS_MANAGER) ? clp_token_to_int(parm(CLPP_dlm_port)) : clp_not_served();
}

int clp_act_datalinks_instance(sqlagp_parser*) {
    return is(CLP_CMD_ADD_DATALINKS_MANAGER) ? copy(CLPP_dlm_instance, kInstanceMax, kTextNodeName)
                                             : clp_not_served();
}

int clp_act_datalinks_host(sqlagp_parser*) {
    return is(CLP_CMD_DROP_DATALINKS_MANAGER) ? copy(CLPP_dlm_host, kDatalinksHostMax, kTextHostname)
                                              : clp_not_served();
}
