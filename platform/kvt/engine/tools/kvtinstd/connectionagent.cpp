#include "connectionagent.h"

#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>

#include "kvtchannel.h"
#include "kvtnumbers.h"
#include "requestframe.h"
#include "sqle.h"
#include "sqlo.h"
#include "sqloedu.h"
#include "sqlt.h"
#include "sqlz.h"

namespace kvtinstd {

namespace {

constexpr uint32_t kComponent = 1;
constexpr uint32_t kAgentFunction = 11;
constexpr int32_t kSqlSystemError = -901;
constexpr int32_t kSqlForced = -1224;

void logRefusal(const std::string& text) {
    sqlt_logerr_str(kComponent, kAgentFunction, 1, text.c_str(), nullptr, 0, SQLT_LEVEL_WARNING);
}

// The SQL code of a reason code (an SQL code passes as it is).
int32_t sqlcodeOf(int32_t code) {
    if (code >= -999999 && code <= 999999) return code;
    sqlca ca{};
    sqlzRcToSqlca(code, &ca);
    return ca.sqlcode < 0 ? ca.sqlcode : SQLZ_GENERIC_SQLCODE;
}

void sendSqlca(int fd, uint32_t kind, int32_t sqlcode) {
    sqlca ca;
    sqloinca(&ca);
    sqlegsca(sqlcode, 0, nullptr, nullptr, &ca);
    sqlofica(&ca);
    unsigned char bytes[KVT_SQLCA_SIZE];
    kvtSqlcaToBytes(&ca, bytes);
    kvtChannelSend(fd, kind, bytes, sizeof bytes);
}

bool isSqlFrame(uint32_t kind) {
    return (kind >= KVT_CHANNEL_PREPARE && kind <= KVT_CHANNEL_CATALOG) || kind == KVT_CHANNEL_TEXT;
}

}  // namespace

ConnectionAgent::ConnectionAgent(int fd, int epoll, sqle_dbcb* db, sqle_appcb* application, std::string authid,
                                 int32_t pid, HandBack handBack)
    : m_fd(fd), m_epoll(epoll), m_db(db), m_application(application), m_authid(std::move(authid)), m_pid(pid),
      m_handBack(std::move(handBack)), m_frame(KVT_CHANNEL_MAX_BODY) {}

ConnectionAgent::~ConnectionAgent() {
    (void)stopOrEnd(false);
    if (m_wake >= 0) close(m_wake);
}

int32_t ConnectionAgent::start(uint32_t kind, const unsigned char* body, uint32_t length) {
    m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wake < 0) return sqlcodeOf(SQLO_NO_RESOURCES);
    std::copy(body, body + length, m_frame.begin());
    m_kind = kind;
    m_length = length;
    m_haveFrame = true;
    m_ended = false;
    // The request runs from now on for the serving thread: a FORCE or an
    // INTERRUPT that comes before the agent takes it still reaches it.
    m_running = true;
    m_application->interrupted = 0;
    if (const int rc = kvtAgentRunJob(&ConnectionAgent::job, this)) {
        m_ended = true;
        m_running = false;
        return sqlcodeOf(rc);
    }
    std::unique_lock<std::mutex> g(m_mutex);
    m_changed.wait(g, [&] { return m_started || m_ended; });
    return m_startCode;
}

void ConnectionAgent::job(void* self) { static_cast<ConnectionAgent*>(self)->run(); }

void ConnectionAgent::run() {
    const int rc = kvtAgentCreate(m_db, m_application, &m_agent);
    if (rc == 0) {
        // In the serving thread's set from here to the end, armed only while
        // a long request runs; its hang-up is reported all the same.
        epoll_event event{};
        event.events = EPOLLONESHOT;
        event.data.fd = m_fd;
        (void)epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_fd, &event);
        m_application->clientContext = this;
        m_application->clientExchange = &ConnectionAgent::clientExchange;
    }
    {
        std::lock_guard<std::mutex> g(m_mutex);
        m_startCode = rc ? sqlcodeOf(rc) : 0;
        m_started = rc == 0;
        m_ended = rc != 0;
        if (rc) m_running = false;
    }
    m_changed.notify_all();
    if (rc) return;
    while (nextFrame()) {
        if (m_kind == KVT_CHANNEL_UTILITY || isSqlFrame(m_kind)) {
            runRequest(m_kind);
        } else if (m_kind != KVT_CHANNEL_INTERRUPT) {
            handBack(m_kind, std::vector<unsigned char>(m_frame.begin(), m_frame.begin() + m_length));
        } else if (m_application->utilityBlock) {
            // An INTERRUPT with nothing running has nothing to end, unless a
            // utility waits between the calls of its conversation (a load
            // waiting for its client's next chunk): its next call takes it.
            m_interruptPending = true;
        }
    }
    (void)epoll_ctl(m_epoll, EPOLL_CTL_DEL, m_fd, nullptr);
    m_application->clientExchange = nullptr;
    m_application->clientContext = nullptr;
    m_sql.reset();
    // The connection's application ends with its agent (DISCONNECT, the
    // channel closed, FORCE): a backup or restore it left paused is ended.
    (void)kvtApplicationEnd(m_agent);
    (void)kvtAgentDestroy(m_agent);
    // The last touch of this object on the agent: stopOrEnd() may free it at once.
    std::lock_guard<std::mutex> g(m_mutex);
    m_ended = true;
    m_changed.notify_all();
}

bool ConnectionAgent::nextFrame() {
    if (m_haveFrame) {
        m_haveFrame = false;
        return true;
    }
    // Right after an answer the peer's next request is likely a few
    // microseconds away: a short bounded look without sleeping takes it
    // without a wake-up of this thread.
    if (m_answered && !m_stopRequested.load(std::memory_order_relaxed) &&
        kvtChannelReceiveSoon(m_fd, &m_kind, m_frame.data(), uint32_t(m_frame.size()), &m_length, 0,
                              KVT_CHANNEL_SPIN_MICROSECONDS) == 0)
        return true;
    m_answered = false;
    for (;;) {
        {
            std::lock_guard<std::mutex> g(m_mutex);
            if (m_stopping) return false;
        }
        pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_wake, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            handBack(kChannelEnded, {});
            continue;
        }
        if (fds[1].revents) {
            uint64_t count = 0;
            (void)!read(m_wake, &count, sizeof count);
            continue;
        }
        const int rc = kvtChannelReceive(m_fd, &m_kind, m_frame.data(), uint32_t(m_frame.size()), &m_length, 0);
        if (rc == SQLO_TIMED_OUT) continue;
        if (rc == 0) return true;
        handBack(kChannelEnded, {});
    }
}

void ConnectionAgent::handBack(uint32_t kind, std::vector<unsigned char> body) {
    {
        std::lock_guard<std::mutex> g(m_mutex);
        m_handedBack = true;
    }
    m_handBack(kind, std::move(body));
    std::unique_lock<std::mutex> g(m_mutex);
    m_changed.wait(g, [&] { return m_stopping || !m_handedBack; });
}

void ConnectionAgent::resume() {
    {
        std::lock_guard<std::mutex> g(m_mutex);
        m_handedBack = false;
    }
    m_changed.notify_all();
}

void ConnectionAgent::watchLongRequest() {
    std::lock_guard<std::mutex> g(m_mutex);
    if (!m_running || !m_started || m_ended) {
        m_seenRunning = false;
        return;
    }
    if (m_exchanging) return;  // the agent reads its peer's answer itself
    if (m_seenRunning && m_seenNumber == m_requestNumber && !m_watched) {
        watch(true);
        m_watched = true;
    }
    m_seenRunning = true;
    m_seenNumber = m_requestNumber;
}

void ConnectionAgent::watch(bool on) {
    // Armed, the socket wakes the serving thread once for a frame; disarmed
    // only its hang-up does (once), which the agent sees itself as well.
    epoll_event event{};
    event.events = on ? EPOLLIN | EPOLLONESHOT : EPOLLONESHOT;
    event.data.fd = m_fd;
    (void)epoll_ctl(m_epoll, EPOLL_CTL_MOD, m_fd, &event);
}

void ConnectionAgent::sendAnswer(uint32_t kind, const std::vector<unsigned char>& answer) {
    // An answer is one frame: one that would not fit is none.
    if (answer.size() > KVT_CHANNEL_MAX_BODY) sendSqlca(m_fd, kind, kSqlSystemError);
    else kvtChannelSend(m_fd, kind, answer.data(), uint32_t(answer.size()));
}

void ConnectionAgent::runRequest(uint32_t kind) {
    {
        std::lock_guard<std::mutex> g(m_mutex);
        if (!m_running) {
            if (m_stopping) return;
            m_running = true;
            // An INTERRUPT counts for the request that runs when it comes;
            // a utility's conversation (a load fed by its client's calls)
            // is one request, which keeps it from one call to the next.
            if (!m_application->utilityBlock) m_application->interrupted = 0;
        }
        if (m_interruptPending) (void)kvtAgentInterrupt(m_application);
        m_interruptPending = false;
        ++m_requestNumber;
    }
    bool lies = false;
    std::vector<unsigned char> answer;
    if (kind == KVT_CHANNEL_UTILITY) {
        answer = utility(m_frame.data(), m_length, lies);
    } else {
        int32_t opened = 0;
        if (!m_sql) {
            m_sql = std::make_unique<SqlSession>(m_db, m_agent, m_authid);
            if ((opened = m_sql->open()) != 0) m_sql.reset();
        }
        if (m_sql) {
            answer = m_sql->answer(kind, m_frame.data(), m_length);
            lies = answer.empty();
        }
        if (opened) {
            sqlca ca;
            sqloinca(&ca);
            sqlegsca(opened, 0, nullptr, nullptr, &ca);
            sqlofica(&ca);
            answer.resize(KVT_SQLCA_SIZE);
            kvtSqlcaToBytes(&ca, answer.data());
        }
    }
    bool closing = false, forced = false, watched = false;
    {
        // Out of the running state before the answer goes: the next frame is
        // the agent's to read, and the serving thread arms the socket no more.
        std::lock_guard<std::mutex> g(m_mutex);
        m_running = false;
        closing = m_closing;
        forced = m_forced;
        watched = m_watched;
        m_watched = false;
    }
    // A socket armed for a long request is disarmed before the answer goes:
    // the next frame wakes only the agent.
    if (watched) watch(false);
    if (!closing && !lies) sendAnswer(kind, answer);
    m_answered = !closing && !lies;
    if (lies && !closing) {
        // A peer whose counts or lengths lie is not answered further.
        logRefusal(std::string(kind == KVT_CHANNEL_UTILITY ? "A UTILITY" : "An SQL") + " frame of process " +
                   std::to_string(m_pid) + " does not hold what it announces");
    }
    if (forced) {
        if (!lies) sendAnswer(kind, answer);
        sendSqlca(m_fd, KVT_CHANNEL_FORCED, kSqlForced);
    }
    if (closing || lies) handBack(kChannelEnded, {});
}

std::vector<unsigned char> ConnectionAgent::utility(const unsigned char* body, uint32_t length, bool& lies) {
    sqle_kvtra* request = nullptr;
    const int32_t rc = kvtRequestFromFrame(body, length, &request);
    lies = rc == SQLE_REQUEST_NOT_VALID;
    if (lies) return {};
    std::vector<unsigned char> answer;
    if (rc) {
        sqlca ca;
        sqloinca(&ca);
        sqlegsca(sqlcodeOf(rc), 0, nullptr, nullptr, &ca);
        sqlofica(&ca);
        answer.resize(KVT_SQLCA_SIZE);
        kvtSqlcaToBytes(&ca, answer.data());
        return answer;
    }
    auto* ca = static_cast<sqlca*>(request->triplet[0].data);
    sqloinca(ca);
    (void)kvtDatautilRouteIn(request);
    // The callback chain belongs to the request: a torn-down request runs
    // it, and the next request starts without it.
    if (sqleqint2(m_agent) || sqleqfrc(m_agent)) (void)kvtAgentRunCallbacks(m_agent);
    if (SQLO_STATIC_DATA* sd = sqlo_get_static_data()) sd->callbackChainHead = nullptr;
    sqlofica(ca);
    // The answer's room: the outputs', the sqlca's included (checked at the frame's read).
    std::size_t room = 0;
    for (uint16_t k = 0; k < request->count; ++k)
        if (request->triplet[k].kind & SQLE_KVTRA_OUTPUT) room += request->triplet[k].length;
    answer.resize(room);
    uint32_t written = 0;
    if (kvtRequestAnswerToFrame(request, answer.data(), uint32_t(answer.size()), &written) != 0) written = 0;
    answer.resize(written);
    kvtRequestFree(request);
    return answer;
}

bool ConnectionAgent::running() const {
    std::lock_guard<std::mutex> g(m_mutex);
    return m_running;
}

ConnectionAgent::Read ConnectionAgent::readWhileRunning(unsigned char* body, uint32_t size, uint32_t& kind,
                                                        uint32_t& length) {
    std::lock_guard<std::mutex> g(m_mutex);
    if (!m_running || m_exchanging) return Read::NotRunning;
    const int rc = kvtChannelReceive(m_fd, &kind, body, size, &length, 0);
    if (rc != 0 && rc != SQLO_TIMED_OUT) return Read::Ended;
    // Watched again for the next frame while the request still runs.
    epoll_event event{};
    event.events = EPOLLIN | EPOLLONESHOT;
    event.data.fd = m_fd;
    (void)epoll_ctl(m_epoll, EPOLL_CTL_MOD, m_fd, &event);
    if (rc == SQLO_TIMED_OUT) return Read::NotRunning;
    if (kind != KVT_CHANNEL_INTERRUPT) return Read::Frame;
    (void)kvtAgentInterrupt(m_application);
    return Read::Interrupted;
}

int ConnectionAgent::clientExchange(void* self, uint32_t kind, const void* body, uint32_t length, void* reply,
                                    uint32_t room, uint32_t* got) {
    return static_cast<ConnectionAgent*>(self)->exchange(kind, body, length, reply, room, got);
}

int ConnectionAgent::exchange(uint32_t kind, const void* body, uint32_t length, void* reply, uint32_t room,
                              uint32_t* got) {
    *got = 0;
    {
        // Under the mutex: the serving thread reads the socket under it too,
        // so from here on no answer can be taken by it.
        std::lock_guard<std::mutex> g(m_mutex);
        if (!m_running || m_closing) return SQLO_CONNECTION_CLOSED;
        m_exchanging = true;
        if (m_watched) watch(false);
        m_watched = false;
    }
    int rc = kvtChannelSend(m_fd, kind, body, length);
    if (rc == 0) rc = awaitAnswer(kind, reply, room, got);
    std::lock_guard<std::mutex> g(m_mutex);
    m_exchanging = false;
    return rc;
}

int ConnectionAgent::awaitAnswer(uint32_t kind, void* reply, uint32_t room, uint32_t* got) {
    constexpr int kLookMs = 200;  // how often a force or a close is looked for
    for (;;) {
        {
            std::lock_guard<std::mutex> g(m_mutex);
            if (m_closing || m_stopping) return SQLO_CONNECTION_CLOSED;
        }
        if (sqleqfrc(m_agent)) return SQLO_CONNECTION_CLOSED;
        pollfd fd{m_fd, POLLIN, 0};
        const int ready = poll(&fd, 1, kLookMs);
        if (ready < 0 && errno != EINTR) return SQLO_CONNECTION_CLOSED;
        if (ready <= 0) continue;
        uint32_t k = 0;
        const int rc = kvtChannelReceive(m_fd, &k, reply, room, got, 0);
        if (rc == SQLO_TIMED_OUT) continue;
        if (rc != 0) return rc;
        if (k == KVT_CHANNEL_INTERRUPT) {
            // The request is interrupted; its peer answers all the same.
            (void)kvtAgentInterrupt(m_application);
            continue;
        }
        // Anything but the answer is a peer that does not keep the exchange.
        return k == kind ? 0 : SQLO_RECEIVE_FAILED;
    }
}

bool ConnectionAgent::stopOrEnd(bool forced) {
    std::unique_lock<std::mutex> g(m_mutex);
    if (m_running) {
        m_closing = true;
        m_forced = m_forced || forced;
        (void)kvtAgentForce(m_application);
        return false;
    }
    m_stopping = true;
    m_stopRequested = true;
    m_changed.notify_all();
    if (m_wake >= 0) {
        const uint64_t one = 1;
        (void)!write(m_wake, &one, sizeof one);
    }
    m_changed.wait(g, [&] { return m_ended; });
    return true;
}

}  // namespace kvtinstd
