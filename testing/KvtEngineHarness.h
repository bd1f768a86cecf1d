// Test support of the engine family (header-only, over libkvteng.so): the
// engine embedded in the test process, beside KvtTestInstall.h.
//
// The harness opens a page-store database per node (made in
// <folder>/NODE0000, ... when the folder holds none) and runs each node as
// a thread on its own kernel control block (kvtKrcbServe), adopted as an
// EDU. run(fn) makes a database agent on the node's thread for the node's
// application, runs fn on it and answers the agent's sqlca; utility() builds
// a request block from triplets and drives its route-in through the
// datautil hook table, as a node does for a UTILITY frame; crash() drops
// every node's database as a killed process would and opens it again from
// disk. Every wait is bounded: a node that does not answer fails the test.
// servePartitions() has every node listen on the transport of sqlk.h
// (run/node%04d.part of $KVTINSTANCE, whose node file should name the
// harness's nodes), its requests running on agents of the pool on the
// node's kernel control block and database; killNode(n) closes every
// socket of that node at once and forces its agents off, as a killed node
// process would leave them.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "boundedwait.h"
#include "kvtcatalog.h"
#include "sqle.h"
#include "sqleagent.h"
#include "sqlk.h"
#include "sqloedu.h"
#include "sqlomod.h"
#include "sqlzkrcb.h"

namespace zqtest {

// One triplet of a utility request: its kind, and the bytes of an input or
// the room of an output (its bytes after the call).
struct KvtTriplet {
    uint32_t kind = 0;
    std::vector<uint8_t> bytes;
};

class KvtEngineHarness {
public:
    explicit KvtEngineHarness(const std::string& folder, int nodes = 1, const std::string& owner = "KVTOWNER") {
        for (int n = 0; n < nodes; ++n)
            nodes_.push_back(std::make_unique<Node>(nodeFolder(folder, n), n, nodes, owner));
    }
    // One node whose database is the folder itself (made there when it is
    // empty), opened under `alias`: a catalogued database of an instance.
    struct DatabaseFolder {
        std::string folder;
        std::string alias;
    };
    explicit KvtEngineHarness(const DatabaseFolder& at, const std::string& owner = "KVTOWNER") {
        nodes_.push_back(std::make_unique<Node>(at.folder, 0, 1, owner, at.alias));
    }
    ~KvtEngineHarness() {
        for (auto& node : nodes_) node->stop();
        kvtDatautilRegister(nullptr);
        if (module_.handle) sqloUnloadModule(&module_);
    }
    KvtEngineHarness(const KvtEngineHarness&) = delete;
    KvtEngineHarness& operator=(const KvtEngineHarness&) = delete;

    int nodes() const { return int(nodes_.size()); }
    sqle_dbcb& database(int node = 0) { return nodes_.at(node)->db; }
    sqle_appcb& application(int node = 0) { return nodes_.at(node)->app; }
    // The code with which the node's database opened (0: it is open).
    int openCode(int node = 0) const { return nodes_.at(node)->opened; }

    // Runs fn on a database agent of the node and answers the agent's
    // sqlca, or an sqlca with kvtAgentCreate's code when no agent could be
    // made. The application's interrupt and force marks are cleared first:
    // each run is a new request of the application.
    sqlca run(const std::function<void(sqle_agent_privatecb*)>& fn, int node = 0) {
        Node& n = *nodes_.at(node);
        sqlca result{};
        n.call([&] {
            // Another thread of the test may mark the application meanwhile
            // (kvtAgentInterrupt): the marks are cleared as they are set.
            std::atomic_ref<uint8_t>(n.app.interrupted).store(0, std::memory_order_release);
            std::atomic_ref<uint8_t>(n.app.forced).store(0, std::memory_order_release);
            sqle_agent_privatecb* agent = nullptr;
            if (const int rc = kvtAgentCreate(&n.db, &n.app, &agent)) {
                result.sqlcode = rc;
                return;
            }
            fn(agent);
            result = agent->ca;
            EXPECT_EQ(kvtAgentDestroy(agent), 0);
        });
        return result;
    }

    // Ends the node's application as a connection's end does
    // (kvtApplicationEnd on an agent of it): answers its result. The
    // harness ends every application this way before its databases close.
    int endApplication(int node = 0) {
        int ended = 0;
        run([&](sqle_agent_privatecb* agent) { ended = kvtApplicationEnd(agent); }, node);
        return ended;
    }

    // Drives the route-in of `requestType` on a database agent of the node
    // with triplet 0 the sqlca and then `triplets`; their outputs come back
    // in place. Answers the request's sqlca; `reply` gets the route-in's flags.
    sqlca utility(uint16_t requestType, std::vector<KvtTriplet>& triplets, int node = 0, uint32_t* reply = nullptr) {
        const size_t count = triplets.size() + 1;
        std::vector<uint64_t> memory((sizeof(sqle_kvtra) + count * sizeof(sqle_kvtra_triplet) + 7) / 8);
        auto* request = reinterpret_cast<sqle_kvtra*>(memory.data());
        kvtRequestInit(request, requestType, uint16_t(count));
        sqlca ca{};
        request->triplet[0] = {uint32_t(sizeof ca), SQLE_KVTRA_SQLCA, &ca};
        for (size_t k = 0; k < triplets.size(); ++k)
            request->triplet[k + 1] = {uint32_t(triplets[k].bytes.size()), triplets[k].kind, triplets[k].bytes.data()};
        uint32_t flags = 0;
        const sqlca agentCa = run([&](sqle_agent_privatecb*) { flags = kvtDatautilRouteIn(request); }, node);
        if (agentCa.sqlcode && !ca.sqlcode) ca = agentCa;  // no agent could be made
        if (reply) *reply = flags;
        return ca;
    }

    // Drops every node's database without a flush (no dirty page, log cache
    // or control record written: the files as a killed process leaves them),
    // runs `whileDown` with the nodes down, then opens each database again
    // from disk, its restart included (openCode() tells how that went).
    // A request that a node serves on its transport replies before its
    // agent ends; the database is dropped once that agent is gone.
    void crash(const std::function<void()>& whileDown = {}) {
        for (auto& node : nodes_) {
            Node& n = *node;
            n.call([&n] {
                if (n.opened == 0) {
                    int rc = 0;
                    EXPECT_TRUE(waitUntil([&] { return (rc = kvtDatabaseAbandon(&n.db)) != SQLO_SHARING_VIOLATION; },
                                          "the end of the agents on " + n.folder));
                    EXPECT_EQ(rc, 0);
                }
                n.db = sqle_dbcb{};
            });
        }
        if (whileDown) whileDown();
        for (auto& node : nodes_) {
            Node& n = *node;
            n.call([&n] {
                n.opened = kvtDatabaseOpen(n.folder.c_str(), n.alias.c_str(), nullptr, &n.db);
                n.app.database = &n.db;
            });
        }
    }

    // Every node listens on the transport: 0 or the first node's code.
    int servePartitions() {
        for (auto& node : nodes_)
            if (const int rc = node->serveTransport()) return rc;
        return 0;
    }
    // The node's transport ends as a killed node's does: every socket at
    // once, its agents forced off; it stays down.
    void killNode(int node) { nodes_.at(node)->stopTransport(true); }
    SQLZ_KRCB& krcb(int node = 0) { return nodes_.at(node)->krcb; }

    // Loads the library at `path` (a test datautil) and makes its exports
    // the process's hook table: 0 or the loader's code.
    int registerDatautil(const std::string& path) {
        if (module_.handle) sqloUnloadModule(&module_);
        module_ = SQLO_MODULE{};
        const std::filesystem::path p(path);
        std::strncpy(module_.name, p.filename().c_str(), sizeof module_.name - 1);
        if (int rc = sqloLoadModule(&module_, p.parent_path().c_str(), 0)) return rc;
        KVT_DATAUTIL_HOOKS hooks;
        kvtDatautilResolve(&module_, &hooks);
        kvtDatautilRegister(&hooks);
        return 0;
    }

private:
    static std::string nodeFolder(const std::string& folder, int node) {
        char name[16];
        std::snprintf(name, sizeof name, "/NODE%04d", node);
        return folder + name;
    }

    struct Node {
        Node(const std::string& at, int number, int count, const std::string& owner,
             const std::string& name = "HARNESS")
            : folder(at), alias(name), thread([this] { serve(); }) {
            kvtKrcbInit(&krcb);
            kvtKrcbSetNode(&krcb, number);
            krcb.instanceType = SQLZ_INSTANCE_SERVER;
            krcb.nodeCount = uint16_t(count);
            krcb.maxNodeNumber = uint16_t(count - 1);
            for (int n = 0; n < count; ++n) krcb.nodeList[n] = int16_t(n);
            krcb.nodeList[count] = -1;
            app.handle = uint32_t(number + 1);
            app.node = app.catalogNode = int16_t(number);
            std::snprintf(app.applicationId, sizeof app.applicationId, "*LOCAL.HARN%04d", number);
            std::strncpy(app.authid, owner.c_str(), sizeof app.authid - 1);
            call([&] {
                const bool made = std::filesystem::exists(folder) && !std::filesystem::is_empty(folder);
                if (!made) {
                    std::filesystem::create_directories(folder);
                    opened = kvtCatalogCreateDatabase(folder.c_str(), owner.c_str());
                }
                if (opened == 0) opened = kvtDatabaseOpen(folder.c_str(), alias.c_str(), nullptr, &db);
                app.database = &db;
            });
        }
        ~Node() { stop(); }

        // A utility conversation the application left open is ended with it.
        void endApplication() {
            if (!app.utilityBlock) return;
            sqle_agent_privatecb* agent = nullptr;
            if (kvtAgentCreate(&db, &app, &agent) != 0) return;
            (void)kvtApplicationEnd(agent);
            EXPECT_EQ(kvtAgentDestroy(agent), 0);
        }

        // Runs `job` on the node's thread and waits for it.
        void call(const std::function<void()>& job) {
            std::unique_lock<std::mutex> lock(mutex);
            bool done = false;
            jobs.push_back([&] {
                job();
                std::lock_guard<std::mutex> g(mutex);
                done = true;
                cv.notify_all();
            });
            cv.notify_all();
            if (!cv.wait_for(lock, kWaitBound, [&] { return done; })) failStuck("a job of the harness's node");
        }
        int serveTransport() {
            static const auto open = [](void* context, const char*, sqle_dbcb** db) -> int {
                Node* n = static_cast<Node*>(context);
                *db = n->opened == 0 ? &n->db : nullptr;
                return n->opened;
            };
            const KVT_PART_DATABASES databases{this, open, nullptr};
            return transport ? 0 : kvtPartNodeStart(&krcb, &databases, &transport);
        }
        void stopTransport(bool kill) {
            if (transport) {
                EXPECT_EQ(kvtPartNodeStop(transport, kill ? 1 : 0), 0);
            }
            transport = nullptr;
        }
        void stop() {
            stopTransport(false);
            if (!thread.joinable()) return;
            if (opened == 0)
                call([this] {
                    endApplication();
                    EXPECT_EQ(kvtDatabaseClose(&db), 0);
                });
            {
                std::lock_guard<std::mutex> g(mutex);
                stopping = true;
                cv.notify_all();
            }
            thread.join();
        }
        void serve() {
            uint32_t edu = 0;
            kvtEduAdoptThread("kvtharness", &edu);
            kvtKrcbServe(&krcb);
            std::unique_lock<std::mutex> lock(mutex);
            for (;;) {
                cv.wait(lock, [this] { return stopping || !jobs.empty(); });
                if (jobs.empty()) break;
                std::function<void()> job = std::move(jobs.front());
                jobs.pop_front();
                lock.unlock();
                job();
                lock.lock();
            }
            lock.unlock();
            kvtKrcbServe(nullptr);
            kvtEduReleaseThread();
        }

        const std::string folder;
        const std::string alias;  // the name the database opens under
        SQLZ_KRCB krcb{};
        sqle_dbcb db{};
        sqle_appcb app{};
        int opened = 0;
        void* transport = nullptr;  // the node's transport listener while it serves one
        std::mutex mutex;
        std::condition_variable cv;
        std::deque<std::function<void()>> jobs;
        bool stopping = false;
        std::thread thread;  // last: it starts once the members above exist
    };

    std::vector<std::unique_ptr<Node>> nodes_;
    SQLO_MODULE module_{};
};

}  // namespace zqtest
