// The caller's connection to a page-store database in node 0 for one
// utility call: CONNECT as the caller, the call's UTILITY frames, and
// DISCONNECT when it ends. A UTILITY answer is awaited without the bounded
// reply wait of the other frames (a backup runs as long as it runs); while
// it runs, sqleintr_api can send INTERRUPT on the connection.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "instlayout.h"
#include "outcome.h"
#include "utilityrequests.h"

namespace kvt::app {

class UtilityConnection {
public:
    UtilityConnection() = default;
    ~UtilityConnection();
    UtilityConnection(const UtilityConnection&) = delete;
    UtilityConnection& operator=(const UtilityConnection&) = delete;

    // SQLE_RC_NOT_STARTED when node 0 does not run; the node's answer to
    // the log-on otherwise. The password goes into the frame only, which is
    // wiped after the send.
    Outcome open(const inst::InstanceLayout& current, const std::string& alias, const char* user,
                 const char* password);
    // One request: its answer in the block's sqlca and rooms. An answer
    // that does not match the request ends the connection
    // (SQLE_RC_COMM_ERROR).
    Outcome run(RequestBlock& request);
    bool isOpen() const { return m_fd >= 0; }
    // Keeps the connection among the running ones between the calls of a
    // conversation (a load that streams the caller's files), so that an
    // interrupt then still reaches the node.
    void hold(bool on);
    // Answers the node's file frames inside a running request (file-access
    // mode; clientfiles.h): without a server every one is refused.
    using FileServer = std::function<std::vector<uint8_t>(uint32_t kind, const uint8_t* body, uint32_t length)>;
    void serveFiles(FileServer server) { m_files = std::move(server); }

private:
    void close();
    // The request's answer, the node's file frames answered on the way.
    int receiveAnswer(uint32_t& kind, std::vector<unsigned char>& answer, uint32_t& length);

    int m_fd = -1;
    void* m_held = nullptr;
    FileServer m_files;
    std::string m_instance;
};

// Sends INTERRUPT on every connection of the process that runs a utility
// request now (async-signal-safe: one send each). The count of them.
int interruptRunningUtilities();

// One LOAD QUERY as a series of calls on `connection` (the first opens the
// load's message file on the node): each message to `message`, the
// counters of the last call into `out` (null: not wanted).
struct LoadQuery {
    const char* name;
    int32_t kind, mode;
    uint16_t flags;  // on every call; the first also opens the file
};
inline constexpr uint16_t kQueryOwnLoad = 0x40;  // the messages the caller's own load wrote
Outcome loadQuerySeries(UtilityConnection& connection, const LoadQuery& query, SQLU_LOADQUERY_MESSAGE message,
                        void* context, sqluloadqry_out* out);

}  // namespace kvt::app
