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
// and its SQL frames one at a time on the connection's agent
// (ConnectionAgent), a pool agent made a database agent from the
// connection's first request to its end, which reads the connection's
// frames itself while it waits for work and sends each answer: the serving
// thread answers every other frame (handed back to it). INTERRUPT interrupts
// the running request; a FORCE or a forced stop forces its agent off (the
// route-in answers -1224), and the peer is closed once the request ended.
//
// Beside the channel the node listens for the transport of the other nodes
// (sqlk.h, kvtPartNodeStart): the databases its requests name are this
// node's open databases, counted as connections while a request runs.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "nodedatabases.h"
#include "connectionagent.h"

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
    // From a connection's agent: a frame of the peer on `fd` for the
    // serving thread, or the end of its channel (ConnectionAgent::kChannelEnded).
    void handedBack(int fd, uint32_t kind, std::vector<unsigned char> body);

private:
    struct Peer {
        uint32_t attachment = 0;  // 0: not attached
        int32_t pid = 0;
        bool attachedByConnect = false;
        std::unique_ptr<sqle_appcb> application;  // while connected
        sqle_dbcb* database = nullptr;
        std::string authid;  // the user it connected as
        std::unique_ptr<ConnectionAgent> agent;  // from its first request on, while connected
        bool watched = false;  // in the serving thread's epoll set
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
    Outcome requestFrame(int fd, uint32_t kind, const unsigned char* body, uint32_t length);
    Outcome createDbFrame(int fd, const unsigned char* body, uint32_t length);
    Outcome dropDbFrame(int fd, const unsigned char* body, uint32_t length);
    Outcome databaseStateFrame(int fd, uint32_t kind, unsigned char* body, uint32_t length);
    Outcome quiesceFrame(int fd, const unsigned char* body, uint32_t length);
    // SQLE_RC_QUIESCED when the database of `folder` is quiesced for `authid`.
    int32_t databaseQuiesceRefusal(const std::string& folder, const std::string& authid) const;
    // False when a request of the peer's agent still runs: it is forced to
    // end, and the peer closes then.
    bool disconnect(int fd, Peer& peer);
    bool busy(const Peer& peer) const { return peer.agent && peer.agent->running(); }
    void watch(int fd, bool on);
    bool anyAgent() const;
    // Every few milliseconds: the requests that run long get their sockets watched.
    void watchLongRequests();
    void readPeer(int fd, unsigned char* body, uint32_t size);
    void takeHandBacks();
    void waitForRequests();
    void attach(int fd, uint32_t number);
    void detach(int fd);
    void sendSqlca(int fd, uint32_t kind, int32_t sqlcode);
    void forceOff(int fd);
    void closePeer(int fd);
    std::size_t othersAttached(int fd) const;
    bool takeStopRequest(StopKind& kind);
    // Ends the transport listener and the requests it runs.
    void stopTransport();

    const std::string m_instance;
    const int m_node;
    const std::function<void()> m_onRefused;
    int m_listener = -1;
    void* m_transport = nullptr;  // the transport listener (sqlk.h)
    int m_wake = -1;  // an eventfd: a stop request waits there
    int m_epoll = -1;  // the sockets the serving thread waits on
    int m_handed = -1;  // an eventfd: an agent has handed a frame back
    std::mutex m_handedMutex;
    struct HandedBack {
        int fd;
        uint32_t kind;
        std::vector<unsigned char> body;
    };
    std::vector<HandedBack> m_handedBack;  // under m_handedMutex
    NodeDatabases m_databases;
    std::map<int, Peer> m_peers;
    uint32_t m_nextAttachment = 1;
    std::atomic<std::size_t> m_attached{0};
    std::atomic<int> m_request{0};  // 0 none, 1 normal, 2 forced
    StopKind m_stop = StopKind::Normal;
    bool m_stopping = false;
    std::chrono::steady_clock::time_point m_nextWatch{};
};

}  // namespace kvtinstd
