// The command table (commands.def) and the handler table through which
// every command runs: command ids by name, each id's name text and where it
// runs, and clp_handler_table, indexed by cmd_id.
#pragma once

#include <array>
#include <cstdint>

enum ClpCommandId : int32_t {
#define CLP_COMMAND(id, symbol, name, where) CLP_CMD_##symbol = id,
#include "commands.def"
#undef CLP_COMMAND
};

inline constexpr int32_t kClpCommandCount = 351;
// Help topics ("?" and a command) have ids from here on; the result report
// stays silent for them.
inline constexpr int32_t CLP_CMD_FIRST_HELP = CLP_CMD_HELP_OVERVIEW;

struct ClpCommandInfo {
    const char* name;  // the name text; "" for an id that no statement names
    bool forwarded;    // the handler sends the command to the back-end process
};

// The row of command `id`; an id outside 0 to 350 gets an empty row.
const ClpCommandInfo& clp_command_info(int32_t id);

// A command handler: 0 lets the statement loop go on; any other value stops
// it and becomes the invocation's result.
using ClpHandler = int (*)();
extern const std::array<ClpHandler, kClpCommandCount> clp_handler_table;

// The handler of `id`; an id outside the table gets the refusal handler of
// id 132 (not supported).
ClpHandler clp_handler_of(int32_t id);

// Runs the handler of id 87 once, with cmd_id 87 for the call, to learn the
// server's product level into cmdcb_server_prdid; cmd_id is restored.
void clp_run_server_level();
