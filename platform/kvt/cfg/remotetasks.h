// The client's half of the task table: how a forwarded task's data is
// written as its request text (and, for task 4, the profile uploaded with
// it), and how the reply is read back into the data.
#pragma once

#include <cstdint>
#include <string>

#include "sqlca.h"

namespace kvt::cfg {

struct RemoteRequest {
    std::string text;
    std::string upload;
};

// 0, or a code with the sqlca for data that cannot travel.
int32_t writeRemoteRequest(int task, const void* data, RemoteRequest& request, sqlca* ca);
// Whether the server's reply stands also when its result is not 0 (the
// connection tests: each entry holds its own outcome).
bool remoteReplyAlwaysStands(int task);
// 0, or a code with the sqlca for a reply that is not the task's.
int32_t readRemoteReply(int task, void* data, const std::string& reply, const std::string& file, sqlca* ca);

}  // namespace kvt::cfg
