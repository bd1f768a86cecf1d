#include "nodeserver.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "kvtchannel.h"
#include "kvtnumbers.h"
#include "attachrequest.h"
#include "sqlo.h"
#include "sqlt.h"
#include "sqlz.h"

namespace kvtinstd {

namespace {

constexpr uint32_t kComponent = 1;
constexpr uint32_t kServeFunction = 10;
constexpr int kNoRequest = 0, kNormalRequest = 1, kForcedRequest = 2;
constexpr uint32_t kStateRunning = 4;
constexpr int32_t kForceAllButSender = -1;

// At the warning level, so that the entry is kept at the default level.
void logRefusal(const std::string& text) {
    sqlt_logerr_str(kComponent, kServeFunction, 1, text.c_str(), nullptr, 0, SQLT_LEVEL_WARNING);
}

void putU32(unsigned char* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

uint32_t getU32(const unsigned char* at) {
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
           static_cast<uint32_t>(at[3]) << 24;
}

}  // namespace

NodeServer::NodeServer(std::string instance, int node, std::function<void()> onRefused)
    : m_instance(std::move(instance)), m_node(node), m_onRefused(std::move(onRefused)) {}

NodeServer::~NodeServer() {
    for (const auto& [fd, peer] : m_peers) kvtChannelClose(fd);
    if (m_listener >= 0) kvtChannelUnlisten(m_instance.c_str(), m_node, m_listener);
    if (m_wake >= 0) close(m_wake);
}

int32_t NodeServer::open() {
    m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wake < 0) return SQLO_NO_RESOURCES;
    return kvtChannelListen(m_instance.c_str(), m_node, &m_listener);
}

void NodeServer::requestStop(bool force) {
    int expected = kNoRequest;
    // A forced request replaces a normal one that waits; never the reverse.
    if (!m_request.compare_exchange_strong(expected, force ? kForcedRequest : kNormalRequest) && force)
        m_request = kForcedRequest;
    const uint64_t one = 1;
    (void)!write(m_wake, &one, sizeof one);
}

bool NodeServer::takeStopRequest(StopKind& kind) {
    uint64_t count = 0;
    (void)!read(m_wake, &count, sizeof count);
    const int request = m_request.exchange(kNoRequest);
    if (request == kNoRequest) return false;
    if (request == kNormalRequest && m_attached.load() > 0) {
        logRefusal("Stop refused: " + std::to_string(m_attached.load()) + " attachment(s) open");
        m_onRefused();
        return false;
    }
    kind = request == kForcedRequest ? StopKind::Forced : StopKind::Normal;
    return true;
}

NodeServer::StopKind NodeServer::serve() {
    std::vector<unsigned char> body(KVT_CHANNEL_MAX_BODY);
    while (!m_stopping) {
        std::vector<pollfd> fds = {{m_wake, POLLIN, 0}, {m_listener, POLLIN, 0}};
        for (const auto& [fd, peer] : m_peers) fds.push_back({fd, POLLIN, 0});
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[0].revents && takeStopRequest(m_stop)) break;
        if (fds[1].revents) acceptPeer();
        for (std::size_t i = 2; i < fds.size() && !m_stopping; ++i) {
            const int fd = fds[i].fd;
            // A peer that a FORCE of this round ended is gone already.
            if (!fds[i].revents || m_peers.count(fd) == 0) continue;
            uint32_t kind = 0, length = 0;
            const int32_t rc = kvtChannelReceive(fd, &kind, body.data(), body.size(), &length, 0);
            const Outcome outcome = rc == 0 ? answer(fd, kind, body.data(), length) : Outcome::Close;
            if (outcome == Outcome::Close) closePeer(fd);
            if (outcome == Outcome::Stop) m_stopping = true;
        }
    }
    if (m_stop == StopKind::Forced)
        while (!m_peers.empty()) forceOff(m_peers.begin()->first);
    while (!m_peers.empty()) closePeer(m_peers.begin()->first);
    return m_stop;
}

void NodeServer::acceptPeer() {
    int fd = -1;
    int32_t pid = 0;
    // A peer of another user is refused and logged by the channel.
    if (kvtChannelAccept(m_listener, 0, &fd, &pid) == 0) m_peers[fd] = Peer{0, pid};
}

NodeServer::Outcome NodeServer::answer(int fd, uint32_t kind, unsigned char* body, uint32_t length) {
    switch (kind) {
    case KVT_CHANNEL_ATTACH: {
        std::string user;
        const int32_t result = checkAttach(body, length, user);
        if (result == 0) attach(fd, m_nextAttachment++);
        sendSqlca(fd, KVT_CHANNEL_ATTACH, result);
        return Outcome::Keep;
    }
    case KVT_CHANNEL_DETACH:
        detach(fd);
        sendSqlca(fd, KVT_CHANNEL_DETACH, 0);
        return Outcome::Keep;
    case KVT_CHANNEL_INTERRUPT:
        return Outcome::Keep;  // no request runs yet
    case KVT_CHANNEL_STOP:
        return stopFrame(fd, body, length);
    case KVT_CHANNEL_STATE: {
        unsigned char state[8];
        putU32(state, kStateRunning);
        putU32(state + 4, static_cast<uint32_t>(m_attached.load()));
        kvtChannelSend(fd, KVT_CHANNEL_STATE, state, sizeof state);
        return Outcome::Keep;
    }
    case KVT_CHANNEL_FORCE:
        return forceFrame(fd, body, length);
    default:
        sendSqlca(fd, kind, kSqlUnknownRequest);
        return Outcome::Close;
    }
}

NodeServer::Outcome NodeServer::stopFrame(int fd, const unsigned char* body, uint32_t length) {
    if (length != 2 || body[1] != 0 || body[0] > 1) {
        sendSqlca(fd, KVT_CHANNEL_STOP, kSqlUnknownRequest);
        return Outcome::Close;
    }
    const bool force = body[0] == 1;
    if (!force && othersAttached(fd) > 0) {
        sendSqlca(fd, KVT_CHANNEL_STOP, kSqlStopRefused);
        return Outcome::Keep;
    }
    sendSqlca(fd, KVT_CHANNEL_STOP, 0);
    m_stop = force ? StopKind::Forced : StopKind::Normal;
    return Outcome::Stop;
}

NodeServer::Outcome NodeServer::forceFrame(int fd, const unsigned char* body, uint32_t length) {
    if (length < 4) {
        sendSqlca(fd, KVT_CHANNEL_FORCE, kSqlUnknownRequest);
        return Outcome::Close;
    }
    const auto count = static_cast<int32_t>(getU32(body));
    // The count is checked against the body before any number is read.
    if (count != kForceAllButSender && (count < 0 || length != 4u + 4u * static_cast<uint32_t>(count))) {
        sendSqlca(fd, KVT_CHANNEL_FORCE, kSqlUnknownRequest);
        return Outcome::Close;
    }
    std::vector<int> ended;
    for (const auto& [other, peer] : m_peers) {
        if (other == fd || peer.attachment == 0) continue;
        bool named = count == kForceAllButSender;
        for (int32_t i = 0; i < count && !named; ++i) named = getU32(body + 4 + 4 * i) == peer.attachment;
        if (named) ended.push_back(other);
    }
    for (int other : ended) forceOff(other);
    sendSqlca(fd, KVT_CHANNEL_FORCE, 0);
    return Outcome::Keep;
}

void NodeServer::attach(int fd, uint32_t number) {
    Peer& peer = m_peers[fd];
    if (peer.attachment == 0) ++m_attached;
    peer.attachment = number;
}

void NodeServer::detach(int fd) {
    const auto it = m_peers.find(fd);
    if (it == m_peers.end() || it->second.attachment == 0) return;
    --m_attached;
    it->second.attachment = 0;
}

void NodeServer::sendSqlca(int fd, uint32_t kind, int32_t sqlcode) {
    sqlca ca;
    sqloinca(&ca);
    sqlegsca(sqlcode, 0, nullptr, nullptr, &ca);
    sqlofica(&ca);
    unsigned char bytes[KVT_SQLCA_SIZE];
    kvtSqlcaToBytes(&ca, bytes);
    kvtChannelSend(fd, kind, bytes, sizeof bytes);
}

void NodeServer::forceOff(int fd) {
    const auto it = m_peers.find(fd);
    if (it != m_peers.end() && it->second.attachment != 0) sendSqlca(fd, KVT_CHANNEL_FORCED, kSqlForced);
    closePeer(fd);
}

void NodeServer::closePeer(int fd) {
    detach(fd);
    m_peers.erase(fd);
    kvtChannelClose(fd);
}

std::size_t NodeServer::othersAttached(int fd) const {
    std::size_t count = 0;
    for (const auto& [other, peer] : m_peers) count += other != fd && peer.attachment != 0;
    return count;
}

}  // namespace kvtinstd
