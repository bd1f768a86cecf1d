// The command table's rows and the handler table. Every id has a handler:
// the commands whose handlers have not landed share one that reports them
// as not supported (-1297); later slices replace their entries below.
#include "clpactions.h"
#include "clpfront.h"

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

// Id 87: the back-end link fills the server's product level.
int serverLevel() {
    clp_query_server_level();
    return 0;
}

struct Entry {
    int32_t id;
    ClpHandler handler;
};

// The handlers that have landed.
constexpr Entry kHandlers[] = {
    {.id = CLP_CMD_SERVER_LEVEL, .handler = serverLevel},
    {.id = CLP_CMD_NOT_SUPPORTED, .handler = refused},
};

constexpr std::array<ClpHandler, kClpCommandCount> handlerTable() {
    std::array<ClpHandler, kClpCommandCount> table{};
    for (ClpHandler& h : table) h = notSupported;
    for (const Entry& e : kHandlers) table[static_cast<size_t>(e.id)] = e.handler;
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

void clp_run_server_level() {
    const int32_t id = clp_cmd_id();
    clp_set_cmd_id(CLP_CMD_SERVER_LEVEL);
    clp_handler_table[CLP_CMD_SERVER_LEVEL]();
    clp_set_cmd_id(id);
}
