// The node's end of its channel in kvtinstd: accepts the peers of the
// instance's user, keeps their attachments and answers their frames, until
// a stop comes from the channel or from a service control.
//
// An attachment lives from ATTACH until DETACH or until its peer closes. A
// normal stop is refused while attachments are open (a channel STOP gets
// -1025, a stop control leaves the node running); a forced stop sends
// FORCED {sqlca -1224} to every attachment and closes it.
//
// A CONNECT attaches the peer (when it is not) and connects it to a
// database with an application block of its own; its UTILITY requests run
// one at a time on agents of the pool, made database agents for the
// request, and its SQL frames on the connection's own agent (SqlWorker); the serving thread sends the answer once the agent has ended
// (every send of a connection is the serving thread's). INTERRUPT interrupts the
// running request; a FORCE or a forced stop forces its agent off (the
// route-in answers -1224), and the peer is closed once the request ended.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "nodedatabases.h"
#include "sqlworker.h"

namespace kvtinstd {

inline constexpr int32_t kSqlStopRefused = -1025;
inline constexpr int32_t kSqlForced = -1224;
inline constexpr int32_t kSqlUnknownRequest = -901;
inline constexpr int32_t kSqlNoConnection = -1024;

class NodeServer {
public:
    enum class StopKind { Normal, Forced };

    // onRefused runs on the serving thread when a stop control is refused
    // (the node then reports that it still runs).
    NodeServer(std::string instance, int node, std::function<void()> onRefused);
    ~NodeServer();
    NodeServer(const NodeServer&) = delete;
    NodeServer& operator=(const NodeServer&) = delete;

    // Listens on the node's channel: 0 or the channel's reason code.
    int32_t open();
    // Serves until a stop; answers how the node stops. Every connection is
    // closed and the socket removed before it returns.
    StopKind serve();
    // From the control thread: asks the serving thread for a stop.
    void requestStop(bool force);
    // The attachments open now.
    std::size_t attachments() const { return m_attached.load(); }
    // From an agent: the request of `kind` (UTILITY or an SQL frame) of the
    // peer on `fd` has ended with this answer (empty: none could be
    // written, or the frame was not valid).
    void requestEnded(int fd, uint32_t kind, std::vector<unsigned char> answer);

private:
    struct Peer {
        uint32_t attachment = 0;  // 0: not attached
        int32_t pid = 0;
        bool attachedByConnect = false;
        std::unique_ptr<sqle_appcb> application;  // while connected
        sqle_dbcb* database = nullptr;
        std::string authid;  // the user it connected as
        std::unique_ptr<SqlWorker> sql;  // its SQL's agent, from its first SQL frame on
        bool busy = false;     // a UTILITY request runs on an agent
        bool closing = false;  // closed once the request has ended
        bool forced = false;   // FORCED is sent once the request has ended
    };
    enum class Outcome { Keep, Close, Stop };

    void acceptPeer();
    Outcome answer(int fd, uint32_t kind, unsigned char* body, uint32_t length);
    Outcome stopFrame(int fd, const unsigned char* body, uint32_t length);
    Outcome forceFrame(int fd, const unsigned char* body, uint32_t length);
    Outcome connectFrame(int fd, unsigned char* body, uint32_t length);
    Outcome disconnectFrame(int fd);
    Outcome utilityFrame(int fd, const unsigned char* body, uint32_t length);
    Outcome createDbFrame(int fd, const unsigned char* body, uint32_t length);
    Outcome dropDbFrame(int fd, const unsigned char* body, uint32_t length);
    Outcome databaseStateFrame(int fd, uint32_t kind, unsigned char* body, uint32_t length);
    Outcome quiesceFrame(int fd, const unsigned char* body, uint32_t length);
    Outcome sqlFrame(int fd, uint32_t kind, const unsigned char* body, uint32_t length);
    // SQLE_RC_QUIESCED when the database of `folder` is quiesced for `authid`.
    int32_t databaseQuiesceRefusal(const std::string& folder, const std::string& authid) const;
    void disconnect(Peer& peer);
    void takeEndedRequests();
    void waitForRequests();
    void attach(int fd, uint32_t number);
    void detach(int fd);
    void sendSqlca(int fd, uint32_t kind, int32_t sqlcode);
    void forceOff(int fd);
    void closePeer(int fd);
    std::size_t othersAttached(int fd) const;
    bool takeStopRequest(StopKind& kind);

    const std::string m_instance;
    const int m_node;
    const std::function<void()> m_onRefused;
    int m_listener = -1;
    int m_wake = -1;  // an eventfd: a stop request waits there
    int m_ended = -1;  // an eventfd: an agent's request has ended
    std::mutex m_endedMutex;
    struct Ended {
        int fd;
        uint32_t kind;
        std::vector<unsigned char> answer;
    };
    std::vector<Ended> m_endedRequests;  // under m_endedMutex
    NodeDatabases m_databases;
    std::map<int, Peer> m_peers;
    uint32_t m_nextAttachment = 1;
    std::atomic<std::size_t> m_attached{0};
    std::atomic<int> m_request{0};  // 0 none, 1 normal, 2 forced
    StopKind m_stop = StopKind::Normal;
    bool m_stopping = false;
};

}  // namespace kvtinstd
