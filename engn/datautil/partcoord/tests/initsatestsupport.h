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

#include "LdReqDesc.h"
#include "boundedwait.h"
#include "partloadtestsupport.h"
#include "sqleagent.h"
#include "sqloedu.h"
#include "sqluLoadParms.h"
#include "sqluMediaSection.h"
#include "sqluMppLoad.h"
#include "sqluTableInfo.h"
#include "sqlusInitSA.h"

namespace partcoordtest {

using partloadtest::TestPool;

constexpr int32_t kPool = 2, kObject = 9;

// A load request of the test table: its lists of loading and partitioning
// nodes, its mode, its input names, its restart character.
struct Load {
    explicit Load(SQLO_MEM_POOL pool) {
        EXPECT_EQ(request.reset(pool, 0), 1);
        EXPECT_EQ(request.createTableInfo(), 0);
        EXPECT_EQ(request.createLoadParms(), 0);
        sqluTableInfo* info = request.tableInfo;
        EXPECT_EQ(info->newLoadNodes(), 0);
        EXPECT_EQ(info->newPartitioningNodes(), 0);
        info->poolId = kPool;
        info->objectId = kObject;
        EXPECT_EQ(info->allocSchema(9), 0);
        std::memcpy(info->realSchema, "KVTOWNER ", 9);
        info->realSchemaLen = 9;
        EXPECT_EQ(info->allocTableName(5), 0);
        std::memcpy(info->realTableName, "SALES", 5);
        info->realTableNameLen = 5;
        info->authidInfo.authidLength = 8;
        std::memcpy(info->authidInfo.authid, "LOADER  ", 8);
        EXPECT_EQ(input.init(pool), 0);
        EXPECT_EQ(mpp.init(pool), 0);
        request.loadParms->media[0] = &input;
        request.loadParms->mppInput = &mpp;
        request.loadParms->fileType = 'A';
        request.action = 'I';
    }
    ~Load() {
        request.loadParms->media[0] = nullptr;
        request.loadParms->mppInput = nullptr;
        (void)input.term();
        (void)mpp.term();
        (void)request.term();
    }
    void names(const std::string& name) {
        ASSERT_EQ(input.initList('S', 1), 0);
        std::snprintf(reinterpret_cast<char*>(input.entry(0)) + 4, SQLU_MEDIA_TEXT, "%s", name.c_str());
    }
    std::string name() const { return reinterpret_cast<const char*>(input.entry(0)) + 4; }
    LdReqDesc request;
    sqluMediaSection input;
    sqluMppLoadInput mpp;
};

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
