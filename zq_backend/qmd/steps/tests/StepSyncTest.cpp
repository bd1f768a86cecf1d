// The entries of the server's job threads: without the lock they give
// nothing and say why, with it they give what the plain members give; two
// threads on two steps never run inside one another.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "Map.h"
#include "ZQabsMutexSemaphore.h"
#include "failingmutex.h"
#include "sqltesting.h"

namespace {

using steptest::text;

// A recursive lock that records which thread took and gave it back.
class RecordingMutex : public ZQabsMutexSemaphore {
public:
    RecordingMutex() : ZQabsMutexSemaphore(ZQSTRING()) { state = 1; }
    ZQRC Acquire() override {
        lock_.lock();
        note(+1);
        return ZQRC();
    }
    ZQRC Release() override {
        note(-1);
        lock_.unlock();
        return ZQRC();
    }
    // Whether the calling thread holds the lock now.
    bool heldHere() const {
        std::lock_guard<std::mutex> guard(logLock_);
        return depth_ > 0 && holder_ == std::this_thread::get_id();
    }
    // Whether every hold, from the first acquire to the release that gives
    // the lock back, belongs to one thread alone.
    bool holdsNeverOverlap() const {
        std::lock_guard<std::mutex> guard(logLock_);
        int depth = 0;
        std::thread::id holder;
        for (const auto& [thread, step] : log_) {
            if (depth == 0) holder = thread;
            if (thread != holder) return false;
            depth += step;
            if (depth < 0) return false;
        }
        return depth == 0 && !log_.empty();
    }

private:
    void note(int step) {
        std::lock_guard<std::mutex> guard(logLock_);
        log_.emplace_back(std::this_thread::get_id(), step);
        if (depth_ == 0) holder_ = std::this_thread::get_id();
        depth_ += step;
    }
    std::recursive_mutex lock_;
    mutable std::mutex logLock_;
    std::vector<std::pair<std::thread::id, int>> log_;
    std::thread::id holder_;
    int depth_ = 0;
};

// Loads the maps of a step's collection while recording whether a load ran
// without its thread holding the lock, or while another load ran.
const RecordingMutex* recordingLock = nullptr;
std::atomic<int> mapLoadsInside{0};
std::atomic<int> mapLoadOverlaps{0};
std::atomic<int> mapLoadsUnlocked{0};
std::atomic<int> mapLoads{0};

ZQRC recordedMapLoad(DIRBase& object, DIRId& id) {
    if (mapLoadsInside.fetch_add(1) != 0) ++mapLoadOverlaps;
    if (!recordingLock->heldHere()) ++mapLoadsUnlocked;
    ++mapLoads;
    // Long enough for the other thread to come in, were it not kept out.
    std::this_thread::sleep_for(std::chrono::microseconds(300));
    ZQRC rc = static_cast<Map&>(object).retrieveId(id);
    --mapLoadsInside;
    return rc;
}

class StepSync : public steptest::StepSqlDatabase {
protected:
    // A step with a target T<n> of the given columns and two maps.
    std::unique_ptr<BusinessView> stepWithTarget(const char* name, const char* table) {
        auto bv = step(name);
        auto dr = this->table(*wh, table);
        columns(*dr, {{.name = "A"}, {.name = "B"}});
        dr->setCreateStmt(ZQSTRING("CREATE TABLE ") + table + "(A INTEGER, B INTEGER)");
        EXPECT_EQ(dr->update(0), 0);
        target(*bv, *dr);
        map(*bv, Map::Literal, 2, "2", "", ids[std::string(table) + ".B"]);
        map(*bv, Map::Literal, 1, "1", "", ids[std::string(table) + ".A"]);
        return bv;
    }
    template <class Call>
    static void withLock(ZQabsMutexSemaphore* replacement, Call call) {
        std::swap(DIRBase::semaphore, replacement);
        call();
        std::swap(DIRBase::semaphore, replacement);
    }

    std::unique_ptr<InformationResource> wh = warehouse("WH", "DWH", "host");
};

TEST_F(StepSync, WithoutTheLockTheEntriesCallNothing) {
    auto bv = stepWithTarget("one", "S.T1");
    zqtest::FailingMutexFactory factory;
    std::unique_ptr<ZQabsMutexSemaphore> failing(factory.CreateMutexSemaphore(ZQSTRING()));
    factory.failing = true;
    withLock(failing.get(), [&] {
        ZQRC rc;
        EXPECT_EQ(bv->sync_getSortedMapList(rc), nullptr);
        EXPECT_EQ(text(rc.GetComment()), "BusinessView::sync_getSortedMapList- Acquire");
        ZQRC createRc;
        EXPECT_EQ(text(bv->sync_getCreateStmt(createRc)), "");
        EXPECT_NE(createRc, 0);
        EXPECT_EQ(text(createRc.GetComment()), "BusinessView::sync_getCreateStmt - Acquire");
        ZQRC grantRc;
        EXPECT_TRUE(bv->sync_getGrantStatementList(grantRc).isEmpty());
        EXPECT_EQ(text(grantRc.GetComment()), "BusinessView::sync_getGrantStatementList - Acquire");
        ZQRC alterRc;
        EXPECT_EQ(text(bv->sync_getAlterTableStmt(alterRc)), "");
        EXPECT_NE(alterRc, 0);
        bv->sync_createTableSuccessful();
    });
    EXPECT_EQ(count("dataresource", "WHERE tableCreated = 1"), 0) << "nothing ran without the lock";
}

TEST_F(StepSync, WithTheLockTheEntriesGiveThePlainResults) {
    auto bv = stepWithTarget("one", "S.T1");
    ZQRC rc;
    ZQPSORTEDLIST<Map>* maps = bv->sync_getSortedMapList(rc);
    ASSERT_NE(maps, nullptr);
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(rc.GetComment().empty());
    ASSERT_EQ(maps->entries(), 2u);
    EXPECT_EQ((*maps)[0]->getSeqNo(), 1);
    EXPECT_EQ((*maps)[1]->getSeqNo(), 2);
    EXPECT_EQ(text(bv->sync_getCreateStmt(rc)), "CREATE TABLE S.T1(A INTEGER, B INTEGER)");
    EXPECT_EQ(rc, 0);
    bv->sync_createTableSuccessful();
    EXPECT_EQ(count("dataresource", "WHERE tableCreated = 1"), 1);
}

TEST_F(StepSync, EqualSequenceNumbersKeepTheirCollectionOrder) {
    auto bv = step("equal");
    auto dr = table(*wh, "S.EQ");
    columns(*dr, {{.name = "A"}, {.name = "B"}, {.name = "C"}});
    target(*bv, *dr);
    const std::string first = map(*bv, Map::Literal, 5, "1", "", ids["S.EQ.A"]);
    const std::string low = map(*bv, Map::Literal, 1, "0", "", ids["S.EQ.C"]);
    const std::string second = map(*bv, Map::Literal, 5, "2", "", ids["S.EQ.B"]);
    ZQRC rc;
    ZQPSORTEDLIST<Map>* maps = bv->getSortedMapList(rc);
    ASSERT_EQ(rc, 0);
    ASSERT_EQ(maps->entries(), 3u);
    std::vector<std::string> order;
    for (std::size_t i = 0; i < maps->entries(); ++i) order.push_back(steptest::idOf(*(*maps)[i]));
    // The collection's own order decides among equals.
    std::vector<std::string> collection;
    ZQRC walk;
    for (Map* m = bv->getMapList()->getFirst(walk); m; m = bv->getMapList()->getNext(walk))
        if (m->getSeqNo() == 5) collection.push_back(steptest::idOf(*m));
    ASSERT_EQ(collection.size(), 2u);
    EXPECT_EQ(order, (std::vector<std::string>{low, collection[0], collection[1]}));
}

// Each entry loads the step's maps anew inside the lock: no load runs
// without it, and the two threads' loads never overlap.
TEST_F(StepSync, TwoThreadsOnTwoStepsTakeTurns) {
    auto one = stepWithTarget("one", "S.T1");
    auto two = stepWithTarget("two", "S.T2");
    RecordingMutex recording;
    recordingLock = &recording;
    mapLoadsInside = 0;
    mapLoadOverlaps = 0;
    mapLoadsUnlocked = 0;
    mapLoads = 0;
    ASSERT_TRUE(DIRBase::registerKind(DIRBase::MapType, []() -> DIRBase* { return new Map; }, recordedMapLoad));
    withLock(&recording, [&] {
        std::vector<std::string> failures[2];
        auto work = [](BusinessView& bv, const std::string& create, std::vector<std::string>& failed) {
            for (int i = 0; i < 20; ++i) {
                ZQRC rc;
                if (text(bv.sync_getCreateStmt(rc)) != create || rc != 0) failed.push_back("create");
                ZQPSORTEDLIST<Map>* maps = bv.sync_getSortedMapList(rc);
                if (!maps || maps->entries() != 2 || rc != 0) failed.push_back("maps");
                (void)bv.sync_getGrantStatementList(rc);
                if (rc != 0) failed.push_back("grants");
                (void)bv.sync_getAlterTableStmt(rc);
            }
        };
        std::thread a(work, std::ref(*one), "CREATE TABLE S.T1(A INTEGER, B INTEGER)", std::ref(failures[0]));
        std::thread b(work, std::ref(*two), "CREATE TABLE S.T2(A INTEGER, B INTEGER)", std::ref(failures[1]));
        a.join();
        b.join();
        EXPECT_TRUE(failures[0].empty()) << failures[0].front();
        EXPECT_TRUE(failures[1].empty()) << failures[1].front();
    });
    ASSERT_TRUE(DIRBase::registerKind<Map>(DIRBase::MapType));
    EXPECT_TRUE(recording.holdsNeverOverlap());
    EXPECT_GE(mapLoads, 2 * 20 * 2) << "two threads, twenty rounds, two maps each";
    EXPECT_EQ(mapLoadsUnlocked, 0);
    EXPECT_EQ(mapLoadOverlaps, 0);
}

}  // namespace
