#include "nodeserver.h"

#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include <pwd.h>

#include "kvtchannel.h"
#include "kvtnumbers.h"
#include "attachrequest.h"
#include "overnodes.h"
#include "quiescefile.h"
#include "requestframe.h"
#include "sqle.h"
#include "sqlk.h"
#include "sqlzkrcb.h"
#include "sqlo.h"
#include "sqlt.h"
#include "sqlz.h"

namespace kvtinstd {

namespace {

// The number of a database folder .../DB<number>.
int numberOfFolder(const std::string& folder) {
    const size_t slash = folder.find_last_of('/');
    int number = 0;
    return std::sscanf(folder.c_str() + (slash == std::string::npos ? 0 : slash + 1), "DB%5d", &number) == 1 ? number
                                                                                                          : 0;
}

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

constexpr auto kRequestEndBound = std::chrono::seconds(30);
// How often the serving thread looks for requests that run long: a request
// is watched for INTERRUPT and hang-up after one to two of these.
constexpr int kWatchTickMs = 5;

// The sqlca of an SQL code, as the channel sends it.
void sqlcaOf(int32_t sqlcode, sqlca& ca) {
    sqloinca(&ca);
    sqlegsca(sqlcode, 0, nullptr, nullptr, &ca);
    sqlofica(&ca);
}

// The user a connection runs for: the one it logged on as, else the peer's
// own account (the channel serves only this process's user).
std::string authidOf(const std::string& user) {
    if (!user.empty()) return user;
    const passwd* own = getpwuid(getuid());
    return own ? own->pw_name : "";
}

// SQLE_RC_QUIESCED when the instance is quiesced and the quiesce does
// not admit the user, else 0. The file is read at every request, so that a
// quiesce holds from the moment it is written.
int32_t quiesceRefusal(const std::string& instance, const std::string& user) {
    std::optional<kvt::inst::InstanceLayout> layout;
    if (kvt::inst::InstanceLayout::named(instance, layout) != 0 || !layout) return 0;
    const std::optional<kvt::inst::QuiesceState> quiesced = kvt::inst::readQuiesce(*layout);
    return quiesced && !kvt::inst::quiesceAdmits(*quiesced, authidOf(user)) ? SQLE_RC_QUIESCED : 0;
}

}  // namespace

NodeServer::NodeServer(std::string instance, int node, std::function<void()> onRefused)
    : m_instance(std::move(instance)), m_node(node), m_onRefused(std::move(onRefused)),
      m_databases(m_instance, m_node) {}

NodeServer::~NodeServer() {
    stopTransport();
    for (const auto& [fd, peer] : m_peers) kvtChannelClose(fd);
    if (m_listener >= 0) kvtChannelUnlisten(m_instance.c_str(), m_node, m_listener);
    if (m_wake >= 0) close(m_wake);
    if (m_handed >= 0) close(m_handed);
    if (m_epoll >= 0) close(m_epoll);
}

int32_t NodeServer::open() {
    m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_handed = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_epoll = epoll_create1(EPOLL_CLOEXEC);
    if (m_wake < 0 || m_handed < 0 || m_epoll < 0) return SQLO_NO_RESOURCES;
    if (const int32_t rc = kvtChannelListen(m_instance.c_str(), m_node, &m_listener)) return rc;
    for (int fd : {m_wake, m_listener, m_handed}) {
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = fd;
        if (epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &event) != 0) return SQLO_NO_RESOURCES;
    }
    // Beside the channel, the transport from the other nodes: its requests
    // name databases of this node, which the connections share.
    static const auto openDatabase = [](void* context, const char* name, sqle_dbcb** db) -> int {
        return static_cast<NodeDatabases*>(context)->connect(name, *db);
    };
    static const auto releaseDatabase = [](void* context, sqle_dbcb* db) {
        static_cast<NodeDatabases*>(context)->disconnect(db);
    };
    static const auto instanceRequest = [](void* context, void* transport, uint32_t code) -> int {
        return kvtinstd::instanceRequest(*static_cast<NodeDatabases*>(context), transport, code);
    };
    const KVT_PART_DATABASES databases{&m_databases, openDatabase, releaseDatabase, instanceRequest};
    return kvtPartNodeStart(kvtKrcbOfProcess(), &databases, &m_transport);
}

void NodeServer::stopTransport() {
    if (m_transport) kvtPartNodeStop(m_transport, 0);
    m_transport = nullptr;
}

void NodeServer::watch(int fd, bool on) {
    Peer& peer = m_peers[fd];
    if (peer.watched == on) return;
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = fd;
    (void)epoll_ctl(m_epoll, on ? EPOLL_CTL_ADD : EPOLL_CTL_DEL, fd, &event);
    peer.watched = on;
}

void NodeServer::handedBack(int fd, uint32_t kind, std::vector<unsigned char> body) {
    {
        std::lock_guard<std::mutex> g(m_handedMutex);
        m_handedBack.push_back({fd, kind, std::move(body)});
    }
    const uint64_t one = 1;
    (void)!write(m_handed, &one, sizeof one);
}

void NodeServer::takeHandBacks() {
    uint64_t count = 0;
    (void)!read(m_handed, &count, sizeof count);
    std::vector<HandedBack> handed;
    {
        std::lock_guard<std::mutex> g(m_handedMutex);
        handed.swap(m_handedBack);
    }
    for (auto& [fd, kind, body] : handed) {
        if (m_peers.count(fd) == 0) continue;
        if (kind == ConnectionAgent::kChannelEnded) {
            closePeer(fd);
            continue;
        }
        const Outcome outcome = answer(fd, kind, body.data(), uint32_t(body.size()));
        if (outcome == Outcome::Close) closePeer(fd);
        if (outcome == Outcome::Stop) m_stopping = true;
        // The agent reads the peer's frames again.
        if (const auto it = m_peers.find(fd); it != m_peers.end() && it->second.agent) it->second.agent->resume();
    }
}

bool NodeServer::anyAgent() const {
    for (const auto& [fd, peer] : m_peers)
        if (peer.agent) return true;
    return false;
}

void NodeServer::watchLongRequests() {
    const auto now = std::chrono::steady_clock::now();
    if (now < m_nextWatch) return;
    m_nextWatch = now + std::chrono::milliseconds(kWatchTickMs);
    for (auto& [fd, peer] : m_peers)
        if (peer.agent && !peer.closing) peer.agent->watchLongRequest();
}

// A stop ends only once every agent's request has ended: the connections
// the agents write to stay open until then.
void NodeServer::waitForRequests() {
    const auto deadline = std::chrono::steady_clock::now() + kRequestEndBound;
    auto anyBusy = [&] {
        for (const auto& [fd, peer] : m_peers)
            if (busy(peer)) return true;
        return false;
    };
    while (anyBusy() && std::chrono::steady_clock::now() < deadline) {
        pollfd handed{m_handed, POLLIN, 0};
        if (poll(&handed, 1, 100) > 0) takeHandBacks();
    }
    // The ends handed back by the requests that ended.
    takeHandBacks();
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
    epoll_event events[32];
    while (!m_stopping) {
        const int ready = epoll_wait(m_epoll, events, 32, anyAgent() ? kWatchTickMs : -1);
        if (ready < 0) {
            if (errno == EINTR) continue;
            break;
        }
        watchLongRequests();
        for (int i = 0; i < ready && !m_stopping; ++i) {
            const int fd = events[i].data.fd;
            if (fd == m_wake) {
                if (takeStopRequest(m_stop)) m_stopping = true;
            } else if (fd == m_listener) {
                acceptPeer();
            } else if (fd == m_handed) {
                takeHandBacks();
            } else if (m_peers.count(fd) && !m_peers[fd].closing) {
                // A peer that a FORCE of this round ended is gone already.
                readPeer(fd, body.data(), uint32_t(body.size()));
            }
        }
    }
    if (m_stop == StopKind::Forced) {
        std::vector<int> fds;
        for (const auto& [fd, peer] : m_peers) fds.push_back(fd);
        for (int fd : fds) forceOff(fd);
    }
    stopTransport();
    waitForRequests();
    while (!m_peers.empty()) {
        auto it = m_peers.begin();
        if (busy(it->second)) {
            // An agent that did not end in time keeps its blocks and its
            // connection: the pool's stop waits for it, the process's end closes them.
            logRefusal("A request of process " + std::to_string(it->second.pid) + " did not end with the node");
            (void)it->second.application.release();
            (void)it->second.agent.release();  // it still runs: nothing waits for it
            m_peers.erase(it);
            continue;
        }
        closePeer(it->first);
    }
    return m_stop;
}

void NodeServer::acceptPeer() {
    int fd = -1;
    int32_t pid = 0;
    // A peer of another user is refused and logged by the channel.
    if (kvtChannelAccept(m_listener, 0, &fd, &pid) == 0) {
        m_peers[fd].pid = pid;
        watch(fd, true);
    }
}

void NodeServer::readPeer(int fd, unsigned char* body, uint32_t size) {
    Peer& peer = m_peers[fd];
    uint32_t kind = 0, length = 0;
    Outcome outcome = Outcome::Keep;
    if (peer.agent) {
        // Its agent runs a request: the socket is the serving thread's to
        // read only as long as the request runs.
        switch (peer.agent->readWhileRunning(body, size, kind, length)) {
        case ConnectionAgent::Read::NotRunning:
        case ConnectionAgent::Read::Interrupted: return;
        case ConnectionAgent::Read::Ended: outcome = Outcome::Close; break;
        case ConnectionAgent::Read::Frame: outcome = answer(fd, kind, body, length); break;
        }
    } else {
        const int32_t rc = kvtChannelReceive(fd, &kind, body, size, &length, 0);
        if (rc == SQLO_TIMED_OUT) return;
        outcome = rc == 0 ? answer(fd, kind, body, length) : Outcome::Close;
    }
    if (outcome == Outcome::Close) closePeer(fd);
    if (outcome == Outcome::Stop) m_stopping = true;
}

NodeServer::Outcome NodeServer::answer(int fd, uint32_t kind, unsigned char* body, uint32_t length) {
    switch (kind) {
    case KVT_CHANNEL_ATTACH: {
        std::string user;
        int32_t result = checkAttach(body, length, user);
        if (result == 0) result = quiesceRefusal(m_instance, user);
        if (result == 0) attach(fd, m_nextAttachment++);
        sendSqlca(fd, KVT_CHANNEL_ATTACH, result);
        return Outcome::Keep;
    }
    case KVT_CHANNEL_DETACH:
        detach(fd);
        sendSqlca(fd, KVT_CHANNEL_DETACH, 0);
        return Outcome::Keep;
    case KVT_CHANNEL_INTERRUPT:
        // A running request's INTERRUPT is its agent's (readWhileRunning): here nothing runs.
        return Outcome::Keep;
    case KVT_CHANNEL_CONNECT:
        return connectFrame(fd, body, length);
    case KVT_CHANNEL_DISCONNECT:
        return disconnectFrame(fd);
    case KVT_CHANNEL_UTILITY:
        return requestFrame(fd, kind, body, length);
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
    case KVT_CHANNEL_CREATEDB:
        return createDbFrame(fd, body, length);
    case KVT_CHANNEL_DROPDB:
        return dropDbFrame(fd, body, length);
    case KVT_CHANNEL_ACTIVATE:
    case KVT_CHANNEL_DEACTIVATE:
    case KVT_CHANNEL_RESTART:
        return databaseStateFrame(fd, kind, body, length);
    case KVT_CHANNEL_QUIESCE:
        return quiesceFrame(fd, body, length);
    case KVT_CHANNEL_PREPARE:
    case KVT_CHANNEL_EXECUTE:
    case KVT_CHANNEL_FETCH:
    case KVT_CHANNEL_GETDATA:
    case KVT_CHANNEL_PUTDATA:
    case KVT_CHANNEL_CLOSE:
    case KVT_CHANNEL_ENDTRAN:
    case KVT_CHANNEL_CATALOG:
    case KVT_CHANNEL_TEXT:
        return requestFrame(fd, kind, body, length);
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

NodeServer::Outcome NodeServer::connectFrame(int fd, unsigned char* body, uint32_t length) {
    kvt::agent::ConnectRequest request;
    const bool read = kvt::agent::readConnect(body, length, request) == 0;
    explicit_bzero(body, length);
    if (!read) {
        sendSqlca(fd, KVT_CHANNEL_CONNECT, kSqlUnknownRequest);
        return Outcome::Close;
    }
    Peer& peer = m_peers[fd];
    int32_t result = busy(peer) ? kSqlUnknownRequest : checkLogon(request.user, request.password);
    kvt::agent::wipePassword(request);
    if (result == 0) result = quiesceRefusal(m_instance, request.user);
    if (result == 0) result = databaseQuiesceRefusal(m_databases.folderOf(request.alias), authidOf(request.user));
    sqle_dbcb* db = nullptr;
    if (result == 0) {
        // A new CONNECT replaces the connection the peer has.
        result = disconnect(fd, peer) ? m_databases.connect(request.alias, db) : kSqlUnknownRequest;
    }
    if (result == 0) {
        if (peer.attachment == 0) {
            attach(fd, m_nextAttachment++);
            peer.attachedByConnect = true;
        }
        peer.application = std::make_unique<sqle_appcb>();
        sqle_appcb& app = *peer.application;
        app.handle = peer.attachment;
        app.node = app.catalogNode = static_cast<int16_t>(m_node);
        std::snprintf(app.applicationId, sizeof app.applicationId, "*LOCAL.%d", peer.pid);
        std::snprintf(app.authid, sizeof app.authid, "%s", authidOf(request.user).c_str());
        app.database = db;
        peer.database = db;
        peer.authid = authidOf(request.user);
    }
    sendSqlca(fd, KVT_CHANNEL_CONNECT, result);
    return Outcome::Keep;
}

NodeServer::Outcome NodeServer::disconnectFrame(int fd) {
    Peer& peer = m_peers[fd];
    const bool connected = peer.database != nullptr;
    if (busy(peer) || !disconnect(fd, peer)) {
        sendSqlca(fd, KVT_CHANNEL_DISCONNECT, kSqlUnknownRequest);
        return Outcome::Keep;
    }
    // An attachment that the CONNECT made ends with it.
    if (peer.attachedByConnect) detach(fd);
    sendSqlca(fd, KVT_CHANNEL_DISCONNECT, connected ? 0 : kSqlNoConnection);
    return Outcome::Keep;
}

// A UTILITY or SQL frame of a peer with no request running: its first
// starts the connection's agent with it, which reads the next ones itself.
NodeServer::Outcome NodeServer::requestFrame(int fd, uint32_t kind, const unsigned char* body, uint32_t length) {
    Peer& peer = m_peers[fd];
    if (!peer.database || peer.agent) {
        // An agent that holds the peer reads its requests: one that came to
        // the serving thread came while another ran.
        sendSqlca(fd, kind, peer.agent ? kSqlUnknownRequest : kSqlNoConnection);
        return Outcome::Keep;
    }
    auto agent = std::make_unique<ConnectionAgent>(
        fd, m_epoll, peer.database, peer.application.get(), peer.authid, peer.pid,
        [this, fd](uint32_t handed, std::vector<unsigned char> frame) { handedBack(fd, handed, std::move(frame)); });
    watch(fd, false);
    if (const int32_t started = agent->start(kind, body, length)) {
        watch(fd, true);
        sendSqlca(fd, kind, started);
        return Outcome::Keep;
    }
    peer.agent = std::move(agent);
    return Outcome::Keep;
}

int32_t NodeServer::databaseQuiesceRefusal(const std::string& folder, const std::string& authid) const {
    if (folder.empty()) return 0;
    const std::optional<kvt::inst::QuiesceState> quiesced =
        kvt::inst::readQuiesceFile(kvt::inst::databaseQuiesceFile(folder));
    return quiesced && !kvt::inst::quiesceAdmits(*quiesced, authid) ? SQLE_RC_QUIESCED : 0;
}

NodeServer::Outcome NodeServer::createDbFrame(int fd, const unsigned char* body, uint32_t length) {
    kvt::agent::CreateDbRequest request;
    if (kvt::agent::readCreateDb(body, length, request) != 0) {
        sendSqlca(fd, KVT_CHANNEL_CREATEDB, kSqlUnknownRequest);
        return Outcome::Close;
    }
    int number = 0;
    int32_t result = m_databases.create(request.path, request.codeSet, request.territory, authidOf(""), number);
    if (result == 0 && kvtPartIsPartitioned()) {
        // The same number on every node, or the database nowhere.
        result = createOnOtherNodes(
            {number, request.name, request.path, request.codeSet, request.territory, authidOf("")});
        if (result) (void)m_databases.dropNumbered(request.name, request.path, number, false);
    }
    sqlca ca;
    sqlcaOf(result, ca);
    unsigned char answer[KVT_SQLCA_SIZE + 4];
    kvtSqlcaToBytes(&ca, answer);
    putU32(answer + KVT_SQLCA_SIZE, static_cast<uint32_t>(result ? 0 : number));
    kvtChannelSend(fd, KVT_CHANNEL_CREATEDB, answer, sizeof answer);
    return Outcome::Keep;
}

NodeServer::Outcome NodeServer::dropDbFrame(int fd, const unsigned char* body, uint32_t length) {
    kvt::agent::DropDbRequest request;
    if (kvt::agent::readDropDb(body, length, request) != 0) {
        sendSqlca(fd, KVT_CHANNEL_DROPDB, kSqlUnknownRequest);
        return Outcome::Close;
    }
    const std::string folder = m_databases.folderOfName(request.name, request.path);
    if (folder.empty()) {
        sendSqlca(fd, KVT_CHANNEL_DROPDB, kSqlAliasNotFound);
        return Outcome::Keep;
    }
    const int32_t sender = m_peers[fd].pid;
    if (sqle_dbcb* db = m_databases.openAt(folder)) {
        // Other processes' connections keep the database: nothing is pulled
        // from under them. The sender's own are forced off for the drop.
        std::vector<int> own;
        for (const auto& [other, peer] : m_peers) {
            if (peer.database != db) continue;
            if (peer.pid != sender) {
                sendSqlca(fd, KVT_CHANNEL_DROPDB, SQLE_RC_DATABASE_IN_USE);
                return Outcome::Keep;
            }
            own.push_back(other);
        }
        for (int other : own) forceOff(other);
    }
    int32_t result = m_databases.closeForDrop(folder) ? 0 : SQLE_RC_DATABASE_IN_USE;
    // A partitioned database goes on the other nodes first; one that fails
    // keeps this node's, so that the drop can be done again.
    if (result == 0 && kvtPartIsPartitioned())
        result = dropOnOtherNodes({numberOfFolder(folder), request.name, request.path, "", "", ""});
    sendSqlca(fd, KVT_CHANNEL_DROPDB, result);
    return Outcome::Keep;
}

NodeServer::Outcome NodeServer::databaseStateFrame(int fd, uint32_t kind, unsigned char* body, uint32_t length) {
    kvt::agent::ConnectRequest request;
    const bool read = kind == KVT_CHANNEL_DEACTIVATE ? kvt::agent::readAlias(body, length, request.alias) == 0
                                                     : kvt::agent::readConnect(body, length, request) == 0;
    explicit_bzero(body, length);
    if (!read) {
        kvt::agent::wipePassword(request);
        sendSqlca(fd, kind, kSqlUnknownRequest);
        return Outcome::Close;
    }
    int32_t result = kind == KVT_CHANNEL_DEACTIVATE ? 0 : checkLogon(request.user, request.password);
    kvt::agent::wipePassword(request);
    if (result == 0) {
        if (kind == KVT_CHANNEL_ACTIVATE) result = m_databases.activate(request.alias);
        else if (kind == KVT_CHANNEL_DEACTIVATE) result = m_databases.deactivate(request.alias);
        else result = m_databases.restart(request.alias);
    }
    sendSqlca(fd, kind, result);
    return Outcome::Keep;
}

NodeServer::Outcome NodeServer::quiesceFrame(int fd, const unsigned char* body, uint32_t length) {
    kvt::agent::QuiesceRequest request;
    if (kvt::agent::readQuiesce(body, length, request) != 0) {
        sendSqlca(fd, KVT_CHANNEL_QUIESCE, kSqlUnknownRequest);
        return Outcome::Close;
    }
    const std::string folder = m_databases.folderOf(request.alias);
    if (folder.empty()) {
        sendSqlca(fd, KVT_CHANNEL_QUIESCE, kSqlAliasNotFound);
        return Outcome::Keep;
    }
    constexpr uint16_t forceNow = kvt::agent::kQuiesceImmediate | kvt::agent::kQuiesceForce;
    sqle_dbcb* db = m_databases.openAt(folder);
    std::vector<int> others;
    for (const auto& [other, peer] : m_peers)
        if (db && other != fd && peer.database == db && databaseQuiesceRefusal(folder, peer.authid) != 0)
            others.push_back(other);
    if ((request.flags & forceNow) == forceNow)
        for (int other : others) forceOff(other);
    // The connections the quiesce does not admit that are still open: a
    // deferred quiesce waits for none to be left.
    std::size_t open = 0;
    for (int other : others) open += m_peers.count(other) && !m_peers[other].closing;
    sqlca ca;
    sqlcaOf(0, ca);
    ca.sqlerrd[2] = static_cast<int32_t>(open);
    unsigned char bytes[KVT_SQLCA_SIZE];
    kvtSqlcaToBytes(&ca, bytes);
    kvtChannelSend(fd, KVT_CHANNEL_QUIESCE, bytes, sizeof bytes);
    return Outcome::Keep;
}

bool NodeServer::disconnect(int fd, Peer& peer) {
    // The connection's agent ends first: it must be gone before the
    // database may close. The serving thread reads the peer again.
    if (peer.agent) {
        if (!peer.agent->stopOrEnd(false)) {
            peer.closing = true;
            return false;
        }
        peer.agent.reset();
        watch(fd, true);
    }
    if (!peer.database) return true;
    m_databases.disconnect(peer.database);
    peer.database = nullptr;
    peer.application.reset();
    return true;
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
    it->second.attachedByConnect = false;
}

void NodeServer::sendSqlca(int fd, uint32_t kind, int32_t sqlcode) {
    sqlca ca;
    sqlcaOf(sqlcode, ca);
    unsigned char bytes[KVT_SQLCA_SIZE];
    kvtSqlcaToBytes(&ca, bytes);
    kvtChannelSend(fd, kind, bytes, sizeof bytes);
}

void NodeServer::forceOff(int fd) {
    const auto it = m_peers.find(fd);
    if (it == m_peers.end()) return;
    Peer& peer = it->second;
    if (peer.closing) return;
    if (peer.agent && !peer.agent->stopOrEnd(true)) {
        // Its answer and FORCED follow once its request has ended.
        peer.forced = peer.closing = true;
        return;
    }
    if (peer.attachment != 0) sendSqlca(fd, KVT_CHANNEL_FORCED, kSqlForced);
    closePeer(fd);
}

void NodeServer::closePeer(int fd) {
    const auto it = m_peers.find(fd);
    if (it == m_peers.end()) return;
    // A peer gone while its request runs: the request is torn down, and
    // its agent hands the end back.
    if (!disconnect(fd, it->second)) return;
    watch(fd, false);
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
