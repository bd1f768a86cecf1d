/*
 * Builds a log message whose port and host are looked up anew on each call.
 */
#include "loggermessage.h"

#include "ZQConfiguration.h"
#include "ZQSocket.h"

ZQLogMessage loggerMessage(ServerLogKind kind) {
    ZQRC rc;
    ZQSTRING service = ZQConfiguration::getValueString(COMP_LOG, "LOGSERVICENAME", rc);
    if (rc != 0) service = "zqlogger";
    // The codes of both look-ups are dropped, so port and host need defined values before them.
    unsigned port = 0;  // no one listens on port 0
    ZQSTRING host;
    ZQSocket socket;
    (void)socket.GetPortByName(service, port);
    (void)socket.GetHostName(host);
    ZQLogMessage message;
    message.SetDestQueuePort(port);
    message.SetDestQueueHost(host);
    message.SetOriginQueueHost(host);
    message.SetReplyNeeded(0);
    message.LogMessageType = kind;
    return message;
}
