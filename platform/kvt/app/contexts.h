// The client API's contexts inside the library (sqlectx.h): what the calls
// of a thread act on.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "sqlectx.h"

namespace kvt::app {

// A context's attachment: the connection to the channel of the instance's
// node that an ATTACH opened, until a detach, a new attach, the node's end
// or the context's end.
struct Attachment {
    std::mutex mutex;
    std::string instance;
    int connection = -1;
};

struct ClientContext {
    ~ClientContext();

    Attachment attachment;
    std::mutex settingsMutex;
    uint16_t settings[SQL_MAX_CONN_SETTING + 1] = {0, 0, 0, 0, 0, 0, 0, SQL_NODE_NOT_SET, SQL_NODE_NOT_SET};

    // The node that an attachment goes to: the SQL_ATTACH_NODE setting, else 0.
    int attachNode();
};

// The calling thread's current context, else the process's default one. A
// context current on a thread is ended only by that thread, so it lives
// while the thread uses it; the pointer keeps it alive besides.
std::shared_ptr<ClientContext> currentContext();

// Ends the attachment that a context holds (the node detaches a peer that closes).
void dropAttachment(Attachment& attachment);

}  // namespace kvt::app
