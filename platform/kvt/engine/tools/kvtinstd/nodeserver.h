// The node's end of its channel in kvtinstd: accepts the peers of the
// instance's user, keeps their attachments and answers their frames, until
// a stop comes from the channel or from a service control.
//
// An attachment lives from ATTACH until DETACH or until its peer closes. A
// normal stop is refused while attachments are open (a channel STOP gets
// -1025, a stop control leaves the node running); a forced stop sends
// FORCED {sqlca -1224} to every attachment and closes it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace kvtinstd {

inline constexpr int32_t kSqlStopRefused = -1025;
inline constexpr int32_t kSqlForced = -1224;
inline constexpr int32_t kSqlUnknownRequest = -901;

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

private:
    struct Peer {
        uint32_t attachment = 0;  // 0: not attached
        int32_t pid = 0;
    };
    enum class Outcome { Keep, Close, Stop };

    void acceptPeer();
    Outcome answer(int fd, uint32_t kind, unsigned char* body, uint32_t length);
    Outcome stopFrame(int fd, const unsigned char* body, uint32_t length);
    Outcome forceFrame(int fd, const unsigned char* body, uint32_t length);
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
    std::map<int, Peer> m_peers;
    uint32_t m_nextAttachment = 1;
    std::atomic<std::size_t> m_attached{0};
    std::atomic<int> m_request{0};  // 0 none, 1 normal, 2 forced
    StopKind m_stop = StopKind::Normal;
    bool m_stopping = false;
};

}  // namespace kvtinstd
