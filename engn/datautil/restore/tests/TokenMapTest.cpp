// The token map over a real page store: its growth, concurrent records
// from several buffer manipulators, and the truncation at the end of a
// restore of the objects the image did not bring back.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "KvtEngineHarness.h"
#include "ScratchFolder.h"
#include "sqlb.h"
#include "sqlubufman.h"
#include "tokenmap.h"

namespace {

namespace fs = std::filesystem;

sqluboh objectOf(uint16_t id, uint8_t kind) {
    sqluboh o;
    o.objectNumber = id;
    o.type = kind;
    return o;
}

TEST(TokenMapBits, KindsMapToTheirBits) {
    struct Case {
        uint8_t kind;
        uint8_t bit;
    } cases[] = {{0, 0x01}, {1, 0x02}, {2, 0x04}, {17, 0x04}, {16, 0x08}, {4, 0x10}, {6, 0x20}, {3, 0x08}, {5, 0x20}, {7, 0x80}, {9, 0}};
    for (const Case& c : cases) EXPECT_EQ(sqludTokenBit(c.kind), c.bit) << int(c.kind);
}

TEST(TokenMapGrowth, Object300IntoAnEmptyMapMakes512Entries) {
    SQLU_BAGT_CB agent;
    agent.rst.keepTokenMaps = 1;
    SQLU_BUFMAN_CB bm;
    bm.agent = &agent;
    SQLUD_TABLESPACE_DETAILS d;
    d.highestObjectId = 40;  // the counter before the first record of a map
    sqluboh o = objectOf(300, 16);
    ASSERT_EQ(sqludAddObjectToTokenMap(&bm, &d, &o), 0);
    EXPECT_EQ(d.mapLength, 512u);
    EXPECT_EQ(d.previousHighest, 40u);
    EXPECT_EQ(d.highestObjectId, 300u);
    EXPECT_EQ(d.tokenMap[300], 0x08);
    o = objectOf(255, 0);
    ASSERT_EQ(sqludAddObjectToTokenMap(&bm, &d, &o), 0);
    EXPECT_EQ(d.mapLength, 512u);
    EXPECT_EQ(d.highestObjectId, 300u) << "the highest id only rises";
    o = objectOf(1100, 1);
    ASSERT_EQ(sqludAddObjectToTokenMap(&bm, &d, &o), 0);
    EXPECT_EQ(d.mapLength, 2048u);
    EXPECT_EQ(d.tokenMap[300], 0x08) << "old bytes kept";
    EXPECT_EQ(d.tokenMap[1000], 0) << "new bytes zero";
    std::free(d.tokenMap);
    // Without token maps only the highest id moves.
    agent.rst.keepTokenMaps = 0;
    SQLUD_TABLESPACE_DETAILS plain;
    o = objectOf(9, 0);
    ASSERT_EQ(sqludAddObjectToTokenMap(&bm, &plain, &o), 0);
    EXPECT_EQ(plain.tokenMap, nullptr);
    EXPECT_EQ(plain.highestObjectId, 9u);
}

TEST(TokenMapGrowth, BufferManipulatorsRecordAtOnce) {
    SQLU_BAGT_CB agent;
    agent.rst.keepTokenMaps = 1;
    SQLUD_TABLESPACE_DETAILS d;
    constexpr int kThreads = 4, kIds = 3000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            SQLU_BUFMAN_CB bm;
            bm.agent = &agent;
            for (int id = t; id < kIds; id += kThreads) {
                const sqluboh o = objectOf(uint16_t(id), uint8_t(t == 0 ? 0 : t == 1 ? 1 : t == 2 ? 16 : 6));
                ASSERT_EQ(sqludAddObjectToTokenMap(&bm, &d, &o), 0);
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(d.mapLength, 4096u);
    EXPECT_EQ(d.highestObjectId, uint32_t(kIds - 1));
    const uint8_t bits[kThreads] = {0x01, 0x02, 0x08, 0x20};
    for (int id = 0; id < kIds; ++id) ASSERT_EQ(d.tokenMap[id], bits[id % kThreads]) << id;
    std::free(d.tokenMap);
}

// A harness database with an SMS and a DMS table space holding objects of
// ids 2 to 5 of every storage kind but the block map.
class TokenMap : public ::testing::Test {
protected:
    void SetUp() override {
        harness_ = std::make_unique<zqtest::KvtEngineHarness>(scratch_.folder("db"));
        globals_ = harness_->database().globals;
        sms_ = makePool("TMSMS", SQLB_POOL_SMS);
        dms_ = makePool("TMDMS", SQLB_POOL_DMS);
        for (uint16_t pool : {sms_, dms_})
            for (uint16_t id = 2; id <= 5; ++id)
                for (uint8_t kind = 0; kind <= 4; ++kind) {
                    SQLB_OBJECT_DESC o = desc(pool, id, kind);
                    ASSERT_EQ(sqlbCreateObject(&o, 2, globals_), 0) << pool << " " << id << " " << int(kind);
                }
        agent_.rst.storage = globals_;
        agent_.rst.keepTokenMaps = 1;
        details_.resize(2);
        details_[0].poolId = sms_, details_[0].poolType = SQLB_POOL_SMS;
        details_[1].poolId = dms_, details_[1].poolType = SQLB_POOL_DMS;
        agent_.rst.details = details_.data();
        agent_.rst.detailCount = 2;
        bm_.agent = &agent_;
    }
    void TearDown() override { harness_.reset(); }
    uint16_t makePool(const char* name, uint32_t kind) {
        SQLB_POOL_DEF def{};
        def.poolId = SQLB_NO_POOL_ID;
        std::snprintf(def.name, sizeof def.name, "%s", name);
        def.kind = kind;
        def.pageSize = 4096;
        def.extentSize = 2;
        def.containerCount = 1;
        std::snprintf(def.containers[0].path, sizeof def.containers[0].path, "c%s", name);
        def.containers[0].pages = kind == SQLB_POOL_DMS ? 256 : 0;
        uint16_t id = 0;
        EXPECT_EQ(kvtStorageCreatePool(globals_, &def, &id), 0);
        return id;
    }
    SQLB_OBJECT_DESC desc(uint16_t pool, uint16_t id, uint8_t kind) {
        SQLB_OBJECT_DESC o{};
        o.poolId = o.tablePoolId = pool;
        o.objectId = o.tableObjectId = id;
        o.kind = kind;
        EXPECT_EQ(sqlbSetupObjDesc(&o, globals_), 0);
        return o;
    }
    uint32_t pages(uint16_t pool, uint16_t id, uint8_t kind) {
        SQLB_OBJECT_DESC o = desc(pool, id, kind);
        uint32_t size = 0;
        EXPECT_EQ(sqlbGetObjSize(globals_, &o, o.pageSize, &size), 0);
        return size;
    }
    void restored(size_t detail, uint16_t id, uint8_t kind) {
        const sqluboh o = objectOf(id, kind);
        ASSERT_EQ(sqludAddObjectToTokenMap(&bm_, &details_[detail], &o), 0);
    }
    zqtest::ScratchFolder scratch_{"tokenmap"};
    std::unique_ptr<zqtest::KvtEngineHarness> harness_;
    SQLB_GLOBALS* globals_ = nullptr;
    uint16_t sms_ = 0, dms_ = 0;
    SQLU_BAGT_CB agent_;
    SQLU_BUFMAN_CB bm_;
    std::vector<SQLUD_TABLESPACE_DETAILS> details_;
};

TEST_F(TokenMap, AnObjectRestoredWithKindZeroOnlyHasItsOtherKindsTruncated) {
    restored(0, 3, 0);  // id 3: the data object only
    for (uint8_t kind : {0, 1, 2, 16, 4}) restored(0, 4, kind);  // id 4: every kind
    restored(0, 5, 0);
    restored(1, 3, 0);  // the DMS table space's map is kept but never acted on
    ASSERT_EQ(sqludDropObjectsFromTokenMap(&agent_), 0);
    EXPECT_EQ(pages(sms_, 3, 0), 2u);
    for (uint8_t kind : {1, 2, 3, 4}) EXPECT_EQ(pages(sms_, 3, kind), 0u) << int(kind);
    for (uint8_t kind : {0, 1, 2, 3, 4}) EXPECT_EQ(pages(sms_, 4, kind), 2u) << int(kind);
    for (uint8_t kind : {0, 1, 2, 3, 4}) EXPECT_EQ(pages(sms_, 2, kind), 0u) << "id 2, not in the image";
    for (uint16_t id = 2; id <= 5; ++id)
        for (uint8_t kind : {0, 1, 2, 3, 4}) EXPECT_EQ(pages(dms_, id, kind), 2u) << "DMS is never truncated";
    EXPECT_EQ(details_[0].tokenMap, nullptr) << "maps are freed";
    EXPECT_EQ(details_[1].tokenMap, nullptr);
}

TEST_F(TokenMap, TableSpacesLeftAloneOrIncompleteAreNotTruncated) {
    details_[0].leaveAlone = 1;
    restored(0, 3, 0);
    ASSERT_EQ(sqludDropObjectsFromTokenMap(&agent_), 0);
    EXPECT_EQ(pages(sms_, 3, 1), 2u);
    // No map (token maps off) and counters that disagree: not complete.
    details_[0].leaveAlone = 0;
    details_[0].highestObjectId = 5;
    details_[0].objectsRestored = 1;
    details_[0].objectsExpected = 2;
    ASSERT_EQ(sqludDropObjectsFromTokenMap(&agent_), 0);
    EXPECT_EQ(pages(sms_, 3, 1), 2u);
    // Complete without a map: every object from 2 to the counter goes.
    details_[0].objectsRestored = 2;
    ASSERT_EQ(sqludDropObjectsFromTokenMap(&agent_), 0);
    EXPECT_EQ(pages(sms_, 5, 0), 0u);
    EXPECT_EQ(details_[0].highestObjectId, 0u) << "the counter is cleared";
}

TEST_F(TokenMap, OneFailingTruncationDoesNotStopTheOthers) {
    // A first table space whose truncations fail (its pool is gone), then
    // the SMS one: the first failure is returned, the rest still truncated.
    std::vector<SQLUD_TABLESPACE_DETAILS> details(2);
    details[0].poolId = 77, details[0].poolType = SQLB_POOL_SMS, details[0].highestObjectId = 3;
    details[1].poolId = sms_, details[1].poolType = SQLB_POOL_SMS;
    agent_.rst.details = details.data();
    const sqluboh o = objectOf(5, 0);
    ASSERT_EQ(sqludAddObjectToTokenMap(&bm_, &details[1], &o), 0);
    const int32_t code = sqludDropObjectsFromTokenMap(&agent_);
    EXPECT_LT(code, 0);
    EXPECT_EQ(agent_.errorRecord.ca.sqlcode, code);
    for (uint16_t id : {2, 3, 4})
        for (uint8_t kind : {0, 1, 2, 3, 4}) EXPECT_EQ(pages(sms_, id, kind), 0u) << id << " " << int(kind);
    for (uint8_t kind : {1, 2, 3, 4}) EXPECT_EQ(pages(sms_, 5, kind), 0u) << int(kind);
    EXPECT_EQ(pages(sms_, 5, 0), 2u);
}

}  // namespace
