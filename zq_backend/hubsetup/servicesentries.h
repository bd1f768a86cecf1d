// The warehouse's entries in the services file (function code 5): the
// kernel of the server ("zqkernel        11000/tcp"), the logger
// ("zqlogger        11002/tcp") and the agent daemon ("zqd             11001/tcp"),
// each its name in a field of 16 columns, then its port.
//
// An entry is looked up by its own name and appended only when no line
// names it yet, so a second run changes nothing; the file ($ZQS_SERVICES,
// else /etc/services) is replaced whole under the writer's lock, since
// running programs read it (servicesfile.h).
#pragma once

#include "ZQRC.h"

// Appends the entry of the service number (1 server, 2 logger, 3 agent
// daemon); any other number succeeds doing nothing. 9191 when the file
// cannot be opened or replaced (token 1 its path), 9192 when the line cannot
// be written (tokens the path and the line); the system's reason as the
// system message.
ZQRC AddTCPService(int serviceNumber);
