// What the init and catalog sub-agents' tests share: a load request of a
// test table with its node lists, mode and input names, and a first load's
// partitioning lock on a node, held by an agent of its own.
#pragma once

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "boundedwait.h"
#include "partcoordload.h"
#include "partloadtestsupport.h"
#include "sqleagent.h"
#include "sqloedu.h"
#include "sqlusInitSA.h"

namespace partcoordtest {

using partloadtest::TestPool;

// A first load's partitioning lock on a node, taken by an agent of its own
// application on a thread of its own and held until the object ends.
class FirstLoad {
public:
    FirstLoad(sqle_dbcb& db, int node, int32_t poolId = kPool, int32_t objectId = kObject)
        : thread_([this, &db, node, poolId, objectId] {
        uint32_t edu = 0;
        kvtEduAdoptThread("firstload", &edu);
        app_.handle = 77;
        app_.node = int16_t(node);
        app_.database = &db;
        std::strcpy(app_.authid, "KVTOWNER");
        sqle_agent_privatecb* agent = nullptr;
        int rc = kvtAgentCreate(&db, &app_, &agent);
        {
            TestPool pool;
            Load first(pool.pool);
            first.request.tableInfo->poolId = poolId;
            first.request.tableInfo->objectId = objectId;
            sqlca ca{};
            if (rc == 0 && !first.ok) rc = -1;
            if (rc == 0) rc = sqlusLockLoadResource(agent, &first.request, SQLUS_RESOURCE_PARTITIONING, &ca);
            std::unique_lock<std::mutex> lock(mutex_);
            holding_ = true;
            rc_ = rc;
            cv_.notify_all();
            cv_.wait(lock, [this] { return done_; });
        }
        if (agent) (void)kvtAgentDestroy(agent);
        kvtEduReleaseThread();
    }) {
        std::unique_lock<std::mutex> lock(mutex_);
        EXPECT_TRUE(cv_.wait_for(lock, std::chrono::seconds(30), [this] { return holding_; }))
            << "the first load's agent never took its lock";
        EXPECT_EQ(rc_, 0) << "the first load is refused";
    }
    ~FirstLoad() {
        {
            std::lock_guard<std::mutex> g(mutex_);
            done_ = true;
            cv_.notify_all();
        }
        thread_.join("the first load's agent");
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool holding_ = false, done_ = false;
    int rc_ = -1;
    sqle_appcb app_{};
    zqtest::BoundedThread thread_;
};

}  // namespace partcoordtest
