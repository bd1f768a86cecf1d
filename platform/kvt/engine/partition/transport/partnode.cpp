// A node's side of the transport (kvtPartNodeStart): the listener on
// run/node%04d.part, and for each connection a job on an agent of the pool
// that reads HELLO and REQUEST (or INTERRUPT) and runs the request's entry
// on a database agent of the named database, for the node's block of the
// application the request header names. That block keeps the held locks its
// agents took (a load's resource locks, the catalog row's hold) after their
// requests end, until one of its requests gives them back, its home process
// (where the application connected) ends, or the node stops.
#include <poll.h>
#include <sys/syscall.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "kvtchannel.h"
#include "kvtexport.h"
#include "kvtnumbers.h"
#include "locktable.h"
#include "sqleagent.h"
#include "sqloedu.h"
#include "sqloinst.h"
#include "sqlt.h"
#include "sqlzkrcb.h"
#include "transportblock.h"

using namespace kvt::part;

namespace {

constexpr int32_t kSqlNoEntry = -901;
// How long a new connection has to say who it is and what it wants.
constexpr int32_t kOpeningMs = 10000;
// How long an interrupt waits for a request of its application that it overtook.
constexpr auto kEarlyInterrupt = std::chrono::seconds(10);

using AppKey = std::array<uint8_t, SQLKD_APPLICATION_ID_SIZE>;

struct Entries {
    std::mutex mutex;
    std::map<uint32_t, KVT_PART_ENTRY> byCode;
};
Entries& entries() {
    static auto* e = new Entries;
    return *e;
}

bool routerCode(uint32_t code) {
    return code == SQLKD_REQUEST_LOAD_COORDINATED || code == SQLKD_REQUEST_LOAD_SUBAGENT ||
           code == SQLKD_REQUEST_LOAD_PARTITION;
}

using RouterEntry = int (*)(sqle_agent_privatecb*, uint32_t);

// The home processes of the nodes' blocks of applications, for the requests
// those blocks' agents send on.
struct Homes {
    std::mutex mutex;
    std::map<const sqle_appcb*, uint32_t> byBlock;
};
Homes& homes() {
    static auto* h = new Homes;
    return *h;
}

void noteHome(const sqle_appcb* block, uint32_t pid) {
    std::lock_guard<std::mutex> g(homes().mutex);
    homes().byBlock[block] = pid;
}

void forgetHome(const sqle_appcb* block) {
    std::lock_guard<std::mutex> g(homes().mutex);
    homes().byBlock.erase(block);
}

// The requester's process: the home of an application that a request names none for.
uint32_t peerProcess(int fd) {
    ucred cred{};
    socklen_t length = sizeof cred;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) == 0 && cred.pid > 0 ? uint32_t(cred.pid) : 0;
}

class PartNode {
public:
    PartNode(SQLZ_KRCB* krcb, const KVT_PART_DATABASES& databases, std::string instance)
        : m_krcb(krcb), m_node(krcb->nodeNumber), m_databases(databases), m_instance(std::move(instance)) {}

    int32_t start() {
        if (const int32_t rc = kvtChannelListenNamed(m_instance.c_str(), m_node, kSocketSuffix, &m_listener)) return rc;
        m_wake = eventfd(0, EFD_CLOEXEC);
        m_thread = std::thread([this] { acceptLoop(); });
        return 0;
    }

    void stop(bool kill) {
        {
            std::lock_guard<std::mutex> g(m_mutex);
            m_stopping = true;
            // Every connection ends now; a killed node's peers see what a
            // dead process leaves: the end of their conversations.
            for (int fd : m_connections) shutdown(fd, SHUT_RDWR);
            if (kill)
                for (auto& [key, app] : m_apps) (void)kvtAgentForce(app.block.get());
        }
        wake();
        if (m_thread.joinable()) m_thread.join();
        // A killed node leaves its socket file behind, as a killed process does.
        if (kill) close(m_listener);
        else (void)kvtChannelUnlistenNamed(m_instance.c_str(), m_node, kSocketSuffix, m_listener);
        close(m_wake);
        std::unique_lock<std::mutex> lock(m_mutex);
        m_idle.wait(lock, [this] { return m_jobs == 0; });
        // What the applications kept ends with the node.
        std::vector<sqle_dbcb*> kept;
        for (auto& [key, app] : m_apps) endApplication(app, kept);
        m_apps.clear();
        lock.unlock();
        releaseDatabases(kept);
    }

private:
    struct NodeApp {
        std::unique_ptr<sqle_appcb> block;
        int agents = 0;
        uint32_t home = 0;              // the home process
        int watch = -1;                 // its process descriptor while the block keeps locks with no agent
        sqle_dbcb* keptDb = nullptr;    // the database of the kept locks, open while they are
        bool homeGone = false;
    };

    void wake() {
        const uint64_t one = 1;
        if (write(m_wake, &one, sizeof one) < 0) {}
    }

    void releaseDatabases(const std::vector<sqle_dbcb*>& dbs) {
        if (m_databases.release)
            for (sqle_dbcb* db : dbs) m_databases.release(m_databases.context, db);
    }

    // Under m_mutex: the block's kept locks released and its watch closed;
    // the database it kept open goes into `release`.
    static void endApplication(NodeApp& app, std::vector<sqle_dbcb*>& release) {
        kvt::lock::endKeeping(app.block.get());
        forgetHome(app.block.get());
        if (app.watch >= 0) close(app.watch);
        app.watch = -1;
        if (app.keptDb) release.push_back(app.keptDb);
        app.keptDb = nullptr;
    }

    // Under m_mutex: a block with no agent that keeps locks waits for its
    // home's end; one that keeps none, or whose home is gone, ends.
    bool keepOrEnd(NodeApp& app, sqle_dbcb*& db, std::vector<sqle_dbcb*>& release) {
        if (!m_stopping && !app.homeGone && kvt::lock::keptLocks(app.block.get()) > 0) {
            if (!app.keptDb) std::swap(app.keptDb, db);
            if (app.watch < 0) app.watch = int(syscall(SYS_pidfd_open, pid_t(app.home), 0));
            // A home that is already gone (or cannot be watched) keeps nothing.
            if (app.watch >= 0) {
                wake();
                return true;
            }
        }
        endApplication(app, release);
        return false;
    }

    // The end of the home process of an application's block: what it keeps
    // goes now, or with its last agent.
    void homeEnded(int watch) {
        std::vector<sqle_dbcb*> release;
        {
            std::lock_guard<std::mutex> g(m_mutex);
            for (auto it = m_apps.begin(); it != m_apps.end(); ++it) {
                if (it->second.watch != watch) continue;
                NodeApp& app = it->second;
                app.homeGone = true;
                logTransport("Node " + std::to_string(m_node) + ": the home process " + std::to_string(app.home) +
                                 " of an application ended: the locks it kept here are released",
                             SQLT_LEVEL_WARNING);
                if (app.agents == 0) {
                    endApplication(app, release);
                    m_apps.erase(it);
                } else {
                    close(app.watch);
                    app.watch = -1;
                }
                break;
            }
        }
        releaseDatabases(release);
    }
    struct Job {
        PartNode* node;
        int fd;
    };

    void acceptLoop() {
        for (;;) {
            std::vector<pollfd> p = {{m_listener, POLLIN, 0}, {m_wake, POLLIN, 0}};
            {
                std::lock_guard<std::mutex> g(m_mutex);
                for (const auto& [key, app] : m_apps)
                    if (app.watch >= 0) p.push_back({app.watch, POLLIN, 0});
            }
            if (poll(p.data(), nfds_t(p.size()), -1) < 0) continue;
            if (p[1].revents) {
                uint64_t count = 0;
                if (read(m_wake, &count, sizeof count) < 0) {}
                if (stopping()) return;
            }
            for (size_t i = 2; i < p.size(); ++i)
                if (p[i].revents) homeEnded(p[i].fd);
            if (!(p[0].revents & POLLIN)) continue;
            int fd = -1;
            if (kvtChannelAccept(m_listener, 0, &fd, nullptr) != 0) continue;
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_stopping) {
                close(fd);
                return;
            }
            m_connections.insert(fd);
            ++m_jobs;
            lock.unlock();
            auto* job = new Job{this, fd};
            if (kvtAgentRunJob(&PartNode::runJob, job) != 0) {
                delete job;
                logTransport("Node " + std::to_string(m_node) + ": no agent for a transport connection",
                             SQLT_LEVEL_WARNING);
                finished(fd);
            }
        }
    }

    static void runJob(void* argument) {
        std::unique_ptr<Job> job(static_cast<Job*>(argument));
        PartNode& node = *job->node;
        SQLZ_KRCB* before = sqlz_krcbp;
        kvtKrcbServe(node.m_krcb);
        // A job that starts after its node stopped serves nothing: the
        // frames still queued on its shut connection are not a request.
        if (!node.stopping()) node.serve(job->fd);
        sqlz_krcbp = before;
        node.finished(job->fd);
    }

    void finished(int fd) {
        // What the requester sent and nobody read is dropped first: a
        // socket closed with unread frames resets its peer, which would
        // lose the reply still waiting there.
        char ignored[16];
        while (recv(fd, ignored, sizeof ignored, MSG_DONTWAIT) > 0) {
        }
        std::lock_guard<std::mutex> g(m_mutex);
        m_connections.erase(fd);
        close(fd);
        if (--m_jobs == 0) m_idle.notify_all();
    }

    bool stopping() {
        std::lock_guard<std::mutex> g(m_mutex);
        return m_stopping;
    }

    bool nodeOfInstance(int node) const {
        for (int i = 0; i <= SQLZ_MAX_NODES && m_krcb->nodeList[i] >= 0; ++i)
            if (m_krcb->nodeList[i] == node) return true;
        return false;
    }

    void serve(int fd) {
        auto owned = std::make_unique<Conversation>(InboundStream::Side::Node);
        Conversation& c = *owned;
        c.fd = fd;
        Block opening;  // no agent yet: nothing to interrupt the opening
        opening.ownNode = m_node;
        InboundStream::Event event;
        if (nextFrame(opening, c, event, kOpeningMs) != 0) return;
        const Hello& hello = c.in.hello();
        if (hello.version != kHelloVersion || hello.instance != m_instance || !nodeOfInstance(hello.node)) {
            // Closed unanswered: only the nodes of this instance talk here.
            logTransport("Node " + std::to_string(m_node) + " refused a transport peer naming instance " +
                             hello.instance.substr(0, 16) + " and node " + std::to_string(hello.node),
                         SQLT_LEVEL_WARNING);
            return;
        }
        c.node = hello.node;
        if (nextFrame(opening, c, event, kOpeningMs) != 0) return;
        if (event == InboundStream::Event::Interrupt) return interrupt(c);
        const Request request = c.in.request();
        runRequest(std::move(owned), request);
    }

    void interrupt(Conversation& c) {
        AppKey key;
        std::memcpy(key.data(), c.in.interrupt() + SQLKD_APPLICATION_ID_OFFSET, key.size());
        {
            std::lock_guard<std::mutex> g(m_mutex);
            if (const auto it = m_apps.find(key); it != m_apps.end()) (void)kvtAgentInterrupt(it->second.block.get());
            else m_early[key] = std::chrono::steady_clock::now();
        }
        const uint16_t node = uint16_t(m_node);
        (void)sendFrame(c, KVT_PART_INTERRUPTED, &node, 2);
        c.fd = -1;
    }

    // The node's block of the request's application, or null once the node
    // stops: a block taken before is forced by the stop, none after it.
    sqle_appcb* takeApplication(const uint8_t* header, sqle_dbcb* db, uint32_t home) {
        AppKey key;
        std::memcpy(key.data(), header + SQLKD_APPLICATION_ID_OFFSET, key.size());
        std::lock_guard<std::mutex> g(m_mutex);
        if (m_stopping) return nullptr;
        NodeApp& app = m_apps[key];
        if (!app.block) {
            app.block = std::make_unique<sqle_appcb>();
            app.home = home;
            kvt::lock::keepHeldLocks(app.block.get());
            noteHome(app.block.get(), home);
            sqle_appcb& a = *app.block;
            a.handle = ++m_nextHandle;
            a.node = int16_t(m_node);
            std::memcpy(reinterpret_cast<uint8_t*>(&a) + 24, key.data(), key.size());
            (void)sqloguid(a.authid, sizeof a.authid);
            for (char* p = a.authid; *p; ++p) *p = char(std::toupper(static_cast<unsigned char>(*p)));
            a.database = db;
            // An interrupt that overtook the application's request is not lost.
            const auto early = m_early.find(key);
            if (early != m_early.end()) {
                if (std::chrono::steady_clock::now() - early->second < kEarlyInterrupt) a.interrupted = 1;
                m_early.erase(early);
            }
        }
        ++app.agents;
        return app.block.get();
    }

    // The end of a request's agent of the block; `db` is the request's
    // database, which the block may keep open for its kept locks.
    void releaseApplication(sqle_appcb* block, sqle_dbcb* db) {
        std::vector<sqle_dbcb*> release;
        {
            std::lock_guard<std::mutex> g(m_mutex);
            for (auto it = m_apps.begin(); it != m_apps.end(); ++it)
                if (it->second.block.get() == block) {
                    if (--it->second.agents == 0 && !keepOrEnd(it->second, db, release)) m_apps.erase(it);
                    break;
                }
        }
        if (db) release.push_back(db);
        releaseDatabases(release);
    }

    // The reply of a request that found no entry or no agent: the sqlca
    // and one 32-bit 0, the state word that ends the requester's sections.
    void errorReply(Block& b, int32_t sqlcode) {
        uint8_t header[kReplySize] = {};
        const uint32_t one = 1;
        std::memcpy(header, &one, 4);
        sqlca ca{};
        std::memcpy(ca.sqlcaid, "SQLCA   ", 8);
        ca.sqlcabc = sizeof ca;
        ca.sqlcode = sqlcode;
        std::memcpy(header + SQLKD_REPLY_SQLCA_OFFSET, &ca, sizeof ca);
        uint32_t zero = 0;
        alignas(SQLKD_DATA_ARRAY) uint8_t room[SQLKD_DATA_ARRAY_SIZE(1)];
        auto* array = reinterpret_cast<SQLKD_DATA_ARRAY*>(room);
        array->count = 1;
        array->element[0] = {4, &zero};
        sqlkdRqstRplyFmt f{};
        f.transport = &b;
        f.header = header;
        f.data = array;
        (void)sqlkdSendReply(&f);
    }

    KVT_PART_ENTRY entryOf(uint32_t code) {
        if (routerCode(code)) {
            const KVT_DATAUTIL_HOOKS* hooks = kvtDatautilHooks();
            return hooks ? reinterpret_cast<RouterEntry>(hooks->sqlusSubAgentRouter) : nullptr;
        }
        std::lock_guard<std::mutex> g(entries().mutex);
        const auto it = entries().byCode.find(code);
        return it == entries().byCode.end() ? nullptr : it->second;
    }

    void runRequest(std::unique_ptr<Conversation> c, const Request& request) {
        Block b;
        b.target = true;
        b.instance = m_instance;
        b.ownNode = m_node;
        Conversation& conv = *c;
        b.conversations[conv.node] = std::move(c);
        b.partner = conv.node;
        if (request.database.empty() && m_databases.instanceRequest) {
            // The instance's own request: no database, no agent.
            (void)m_databases.instanceRequest(m_databases.context, &b, request.code);
            if (!conv.broken) (void)kvtChannelSend(conv.fd, KVT_PART_CLOSE, nullptr, 0);
            conv.fd = -1;
            return;
        }
        sqle_dbcb* db = nullptr;
        int rc = m_databases.open ? m_databases.open(m_databases.context, request.database.c_str(), &db)
                                  : SQLO_CALL_FAILED;
        if (rc != 0 || !db) {
            logTransport("Node " + std::to_string(m_node) + ": a request names database " +
                             request.database.substr(0, 16) + ", which cannot be opened: " + std::to_string(rc),
                         SQLT_LEVEL_WARNING);
            errorReply(b, rc < 0 ? rc : kSqlNoEntry);
            conv.fd = -1;
            return;
        }
        sqle_appcb* app = takeApplication(request.header, db, request.home ? request.home : peerProcess(conv.fd));
        if (!app) {
            if (m_databases.release) m_databases.release(m_databases.context, db);
            conv.fd = -1;
            return;
        }
        sqle_agent_privatecb* agent = nullptr;
        rc = kvtAgentCreate(db, app, &agent);
        if (rc != 0) {
            errorReply(b, rc < 0 ? rc : kSqlNoEntry);
        } else {
            b.agent = agent;
            agent->partTransport = &b;
            kvt::lock::keepForApplication(agent, app);
            if (KVT_PART_ENTRY entry = entryOf(request.code)) {
                (void)entry(agent, request.code);
            } else {
                char text[96];
                std::snprintf(text, sizeof text, "Node %d: no entry for transport request code 0x%08X", m_node,
                              request.code);
                logTransport(text, SQLT_LEVEL_ERROR);
                errorReply(b, kSqlNoEntry);
            }
            if (!conv.broken) (void)kvtChannelSend(conv.fd, KVT_PART_CLOSE, nullptr, 0);
            agent->partTransport = nullptr;
            (void)kvtAgentDestroy(agent);
        }
        releaseApplication(app, db);
        conv.fd = -1;  // the job's end closes it
    }

    SQLZ_KRCB* const m_krcb;
    const int m_node;
    const KVT_PART_DATABASES m_databases;
    const std::string m_instance;
    int m_listener = -1;
    int m_wake = -1;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_idle;
    std::set<int> m_connections;  // under m_mutex
    std::map<AppKey, NodeApp> m_apps;
    std::map<AppKey, std::chrono::steady_clock::time_point> m_early;  // interrupts of applications not here yet
    uint32_t m_nextHandle = 0;
    int m_jobs = 0;
    bool m_stopping = false;
};

}  // namespace

uint32_t kvt::part::homeProcessOf(const sqle_appcb* application) {
    std::lock_guard<std::mutex> g(homes().mutex);
    const auto it = homes().byBlock.find(application);
    return it != homes().byBlock.end() ? it->second : uint32_t(getpid());
}

extern "C" KVT_EXPORT int kvtPartRegisterRequest(uint32_t code, KVT_PART_ENTRY entry) {
    if (routerCode(code)) return SQLO_CALL_FAILED;
    std::lock_guard<std::mutex> g(entries().mutex);
    if (entry) entries().byCode[code] = entry;
    else entries().byCode.erase(code);
    return 0;
}

extern "C" KVT_EXPORT int kvtPartNodeStart(SQLZ_KRCB* krcb, const KVT_PART_DATABASES* databases, void** node) {
    if (!krcb || !databases || !node) return SQLO_CALL_FAILED;
    *node = nullptr;
    char instance[16] = {};
    if (const int rc = sqlogins(instance)) return rc;
    auto n = std::make_unique<PartNode>(krcb, *databases, instance);
    if (const int32_t rc = n->start()) return rc;
    *node = n.release();
    return 0;
}

extern "C" KVT_EXPORT int kvtPartNodeStop(void* node, int kill) {
    if (!node) return SQLO_CALL_FAILED;
    auto* n = static_cast<PartNode*>(node);
    n->stop(kill != 0);
    delete n;
    return 0;
}
