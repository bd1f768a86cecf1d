// The database and database manager configuration commands of the back-end
// peer: GET, RESET and UPDATE through the administration interface's
// configuration by token, the commands' records read through the list
// table of clpcfglists.def and the parameters named by params.def.
#pragma once

#include <cstdint>

#include "bpadmin.h"

namespace kvtpeers {

// Carries out command `id` of the control block `cmdcb` when it is one of
// them (26, 27, 60, 61, 79, 80): true and the answer; false otherwise.
bool runConfigCommand(int32_t id, const uint8_t* cmdcb, BpAdminAnswer& answer);

}  // namespace kvtpeers
