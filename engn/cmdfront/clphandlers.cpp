// The command table's rows and the handler table. Every id has a handler:
// the commands whose handlers have not landed share one that reports them
// as not supported (-1297); the handlers' files give the others.
#include <cstring>
#include <vector>

#include "clpactions.h"
#include "clpfront.h"
#include "clphandlers.h"
#include "clphelp.h"

namespace {

constexpr ClpCommandInfo kCommands[kClpCommandCount] = {
#define CLP_COMMAND(id, symbol, text, where) {.name = text, .forwarded = #where[0] == 'B'},
#include "commands.def"
#undef CLP_COMMAND
};

constexpr ClpCommandInfo kNoCommand = {.name = "", .forwarded = false};

// Id 132, a command that the statement loop refuses: its lists never reach
// the back end; the result report shows the SQL code that cmdcb_sqlca holds.
int refused() {
    clp_free_lists();
    const sqlca ca = clp_cmdcb_sqlca();
    clp_exit_flags_from_sqlcode(clp_exit_flags, ca.sqlcode);
    clp_print_result(1, kSqlCatalogue, ca);
    return 0;
}

// A command whose handler has not landed yet.
int notSupported() {
    sqlca ca;
    clp_init_sqlca(&ca);
    clp_set_sqlca(&ca, CLP_SQL_NOT_SUPPORTED, nullptr, 0, nullptr, nullptr);
    clp_put_cmdcb_sqlca(ca);
    return refused();
}

void install(std::array<ClpHandler, kClpCommandCount>& table, const ClpHandlerEntry* entries, size_t count) {
    for (size_t i = 0; i < count; ++i) table[static_cast<size_t>(entries[i].id)] = entries[i].handler;
}

// The lists of the handlers' files are constant data, set before this
// table is made.
std::array<ClpHandler, kClpCommandCount> handlerTable() {
    std::array<ClpHandler, kClpCommandCount> table{};
    for (ClpHandler& h : table) h = notSupported;
    install(table, clp_forward_handlers, clp_forward_handler_count);
    install(table, clp_output_handlers, clp_output_handler_count);
    install(table, clp_connection_handlers, clp_connection_handler_count);
    install(table, clp_cursor_handlers, clp_cursor_handler_count);
    install(table, clp_instance_handlers, clp_instance_handler_count);
    install(table, clp_catalog_handlers, clp_catalog_handler_count);
    install(table, clp_listing_handlers, clp_listing_handler_count);
    install(table, clp_help_handlers, clp_help_handler_count);
    install(table, clp_local_handlers, clp_local_handler_count);
    install(table, clp_option_handlers, clp_option_handler_count);
    install(table, clp_get_handlers, clp_get_handler_count);
    install(table, clp_history_handlers, clp_history_handler_count);
    install(table, clp_cli_config_handlers, clp_cli_config_handler_count);
    install(table, clp_odbc_handlers, clp_odbc_handler_count);
    install(table, clp_ldap_handlers, clp_ldap_handler_count);
    install(table, clp_tape_handlers, clp_tape_handler_count);
    install(table, clp_utility_handlers, clp_utility_handler_count);
    table[CLP_CMD_NOT_SUPPORTED] = refused;
    return table;
}

}  // namespace

const std::array<ClpHandler, kClpCommandCount> clp_handler_table = handlerTable();

const ClpCommandInfo& clp_command_info(int32_t id) {
    return id >= 0 && id < kClpCommandCount ? kCommands[id] : kNoCommand;
}

ClpHandler clp_handler_of(int32_t id) {
    return clp_handler_table[static_cast<size_t>(id >= 0 && id < kClpCommandCount ? id : CLP_CMD_NOT_SUPPORTED)];
}

int clp_run_server_level() {
    // The query needs no parameters: the statement's record (a password it
    // holds among them) and its lists stay here and come back afterwards.
    const int32_t id = clp_cmd_id();
    if (bp_link_state == 0) {  // no back end: nothing leaves the front end
        clp_set_cmd_id(CLP_CMD_SERVER_LEVEL);
        const int rc = clp_handler_table[CLP_CMD_SERVER_LEVEL]();
        clp_set_cmd_id(id);
        return rc;
    }
    std::vector<uint8_t> parms(clp_parms(), clp_parms() + CLPF_cmd_parms.width);
    uint32_t hasBlocks = 0;
    kvtGet32(cmdcb, sizeof cmdcb, CLPF_cmdcb_has_blocks, &hasBlocks);
    kvtPut32(cmdcb, sizeof cmdcb, CLPF_cmdcb_has_blocks, 0);
    std::memset(clp_parms(), 0, CLPF_cmd_parms.width);
    clp_set_cmd_id(CLP_CMD_SERVER_LEVEL);
    const int rc = clp_handler_table[CLP_CMD_SERVER_LEVEL]();
    std::memcpy(clp_parms(), parms.data(), parms.size());
    kvtPut32(cmdcb, sizeof cmdcb, CLPF_cmdcb_has_blocks, hasBlocks);
    clp_set_cmd_id(id);
    return rc;
}
