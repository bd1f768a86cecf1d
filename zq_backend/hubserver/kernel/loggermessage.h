// The server's log messages to the logger, which runs on the server's own
// host: their kinds (LogMessageType) and their address.
#pragma once

#include <cstdint>

#include "ZQLogMessage.h"

enum ServerLogKind : std::int32_t {
    kLogJobStart = 6,
    kLogJobEnd = 7,
    kLogTreeRetry = 9,
    kLogCommandListStart = 10,
    kLogCommandStart = 11,
    kLogCommandEnd = 12,
    kLogCommandListEnd = 13,
    kLogError = 14,  // an error or the context of one
    kLogEvent = 15,
    kLogWarning = 17,
    kLogProcessStart = 18,
    kLogProcessEnd = 19,
};

// A new log message of the kind, addressed to the logger and wanting no
// reply: the port of the services entry that the configuration value
// LOGSERVICENAME of component Log names ("zqlogger" when it cannot be read),
// on the local host. A look-up that fails is not reported: the message then
// has no usable destination, and its send fails as with a logger that
// cannot be reached.
ZQLogMessage loggerMessage(ServerLogKind kind);
