// What kvtadmhost serves besides cfgServer: the load of libadmcfg.so and
// the server configuration tasks of the administration server itself.
#pragma once

#include <cstdint>
#include <string>

#include "cfgserver.h"

using CfgServerEntry = void (*)(int32_t*, cfgServerRequest*);

// cfgServer of the install's lib/libadmcfg.so; null when it cannot be had.
CfgServerEntry loadServer();

struct AdminHostReply {
    int32_t result = 0;
    std::string reply;
    std::string message;
};

// Serves the server configuration tasks 19, 29, 42, 43 and 51 on the
// current instance: true with the reply; false for any other task.
bool serveHostTask(int32_t task, const std::string& request, AdminHostReply& reply);
