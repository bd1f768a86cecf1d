// The administration commands that the back-end peer carries out itself:
// ATTACH, DETACH and GET INSTANCE through the administration interface's
// attachment calls, DROP DATABASE and FORCE APPLICATION through its database
// and force calls, PING as timed round trips of a trivial statement through
// the product CLI, and SET CLIENT and QUERY CLIENT over the client settings
// that this process keeps for the connections that follow.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kvtpeers {

// What a command answers: the sqlca's code, tokens and module field, and the
// message lines that follow the block (sent, then the last line, when
// `lines` is set).
struct BpAdminAnswer {
    int32_t code = 0;
    std::vector<std::string> tokens;
    std::string errp;
    bool lines = false;
    std::vector<std::string> text;
};

// Carries out command `id` over the control block `cmdcb` (CLP_CMDCB_SIZE
// bytes, which the answer's fields go into): false when `id` is not one of
// these commands.
bool runAdminCommand(int32_t id, uint8_t* cmdcb, BpAdminAnswer& answer);

// Back to the client settings' defaults (tests).
void resetClientSettingsForTests();

}  // namespace kvtpeers
