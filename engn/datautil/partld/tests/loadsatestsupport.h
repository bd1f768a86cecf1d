// What the load sub-agent's tests share: a partitioning sender of record
// blocks to a node's data socket, and the threads of a process by name.
#pragma once

#include <dirent.h>

#include <fstream>
#include <string>

#include "partloadtestsupport.h"
#include "sqluNodeArray.h"
#include "sqluSocket.h"
#include "sqlusBufferFormat.h"

namespace loadsatest {

// One sender to `port` of `node`: the records in blocks, then the end;
// with `cutAfter` it stops before the record at that offset, its
// connection closed without the end as a killed process leaves it, after
// `midway` (when given) was called.
template <class Midway>
bool sendRecords(int32_t node, int32_t port, const uint8_t* secret, const std::string& records, size_t cutAfter,
                 Midway midway) {
    partloadtest::TestPool own;
    sqluNodeArray nodes;
    bool ok = nodes.init(own.pool) == 0 && nodes.append(node) == 0;
    nodes.states[node] = 0x3;
    nodes.ports[node] = port;
    sqluSocket out;
    FormattedDataBuffer buffers;
    out.setSecret(secret);
    ok = ok && out.init(&nodes, SQLU_SOCKET_CONNECT, own.pool, nullptr) == 0 &&
         out.iOpenMedia(SQLU_MEDIA_ALL, SQLU_SOCKET_CONNECT, -1) == 0 && buffers.alloc(1, 4096, own.pool) == 0;
    buffers.setSenderId(0);
    bool cut = false;
    for (size_t at = 0; ok && at < records.size();) {
        if (at >= cutAfter) {
            cut = true;
            midway();
            break;
        }
        const size_t end = records.find('\n', at) + 1;
        ok = buffers.sendToSlot(0, reinterpret_cast<const uint8_t*>(records.data() + at), uint32_t(end - at),
                                SQLUS_SEND_COMPLETES, &out) == 0;
        at = end;
    }
    if (ok && !cut) ok = buffers.flush(&out, SQLUS_FLUSH_FINAL) == 0;
    (void)buffers.cleanup();
    (void)out.iTerm();
    (void)nodes.term();
    return ok;
}
inline bool sendRecords(int32_t node, int32_t port, const uint8_t* secret, const std::string& records,
                        size_t cutAfter = std::string::npos) {
    return sendRecords(node, port, secret, records, cutAfter, [] {});
}

// The threads of process `pid` ("self": this one) named `name`.
inline int threadsNamed(const std::string& pid, const std::string& name) {
    int n = 0;
    const std::string tasks = "/proc/" + pid + "/task";
    if (DIR* d = opendir(tasks.c_str())) {
        while (dirent* e = readdir(d)) {
            if (e->d_name[0] == '.') continue;
            std::ifstream comm(tasks + "/" + e->d_name + "/comm");
            std::string t;
            if (std::getline(comm, t) && t == name) ++n;
        }
        closedir(d);
    }
    return n;
}

}  // namespace loadsatest
