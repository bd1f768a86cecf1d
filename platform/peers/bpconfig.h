// The database and database manager configuration commands of the back-end
// peer: GET, RESET and UPDATE through the administration interface's
// configuration by token, the commands' records read through the list
// table of clpcfglists.def and the parameters named by params.def.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kvtpeers {

struct BpConfigAnswer {
    int32_t code = 0;
    std::vector<std::string> tokens;
    bool lines = false;              // message lines follow the block
    std::vector<std::string> text;   // the lines
};

// Carries out command `id` of the control block `cmdcb` when it is one of
// them (26, 27, 60, 61, 79, 80): true and the answer; false otherwise.
bool runConfigCommand(int32_t id, const uint8_t* cmdcb, BpConfigAnswer& answer);

}  // namespace kvtpeers
