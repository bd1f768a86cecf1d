// The load list and the resource table of a database block: reuse by the
// same application, take-over of an element whose owner stopped touching
// it (on the manual engine clock), ownership on removal, whole names, jobs
// and their partition summary, and many agents at once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DatautilTestSupport.h"
#include "kvtclock.h"
#include "sqluint.h"

namespace {

// A limit in real time for waits on other threads, so that a hang becomes a failed test.
constexpr auto kBound = std::chrono::seconds(30);
// The engine clock counts microseconds, so 60000 * kMs is one minute.
constexpr int64_t kMs = 1000;

// A name block of its own storage.
struct Name {
    // Header and text share one vector. The text has no terminator; the length field says where it
    // ends.
    explicit Name(const std::string& text) : bytes(sizeof(SQLU_NAME_BLOCK) + text.size()) {
        block()->length = uint16_t(text.size());
        std::memcpy(block()->text, text.data(), text.size());
    }
    SQLU_NAME_BLOCK* block() { return reinterpret_cast<SQLU_NAME_BLOCK*>(bytes.data()); }
    std::vector<uint8_t> bytes;
};

// An agent of application `handle` on the anchor's database.
struct Agent {
    // The agent points at the application block beside it, so an Agent has to stay where it was
    // built.
    Agent(SQLU_LOAD_ANCHOR* anchor, uint32_t handle) {
        app.handle = handle;
        agent.database = anchor;
        agent.application = &app;
    }
    sqle_appcb app{};
    sqle_agent_privatecb agent{};
};

class LoadList : public ::testing::Test {
protected:
    void TearDown() override {
        // The list is freed while its anchor still exists. The clock is not part of the fixture,
        // so it is set back for the next test.
        EXPECT_EQ(sqlullstClear(anchor_.get()), 0);
        kvtClockReset();
    }
    // Gives the application that owns the element, or 0 when there is none; the tests number their
    // applications from 1.
    uint32_t ownerOf(uint32_t pool, uint32_t table) {
        SQLU_LOAD_LIST_ELEM* e = nullptr;
        (void)sqlullstFind(anchor_.get(), pool, table, 0, &e);
        // The owner is read before the release: the find leaves the list held, and once it is let
        // go the element can change hands or be freed. The release is due even when nothing was
        // found.
        const uint32_t owner = e ? e->appId : 0;
        sqlullstRelease(anchor_.get());
        return owner;
    }
    // Polls on the steady clock, since the engine clock stands still in manual mode. A timeout
    // returns from this function alone; the test goes on to its next check.
    static void waitFor(const std::function<bool()>& ready, const char* what) {
        const auto until = std::chrono::steady_clock::now() + kBound;
        while (!ready()) {
            ASSERT_LT(std::chrono::steady_clock::now(), until) << "waited too long for " << what;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    size_t count(const std::string& text) {
        const std::string all = diag_.all();
        size_t n = 0;
        for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++n;
        return n;
    }
    // A create by application `app` on its own thread.
    std::future<SQLU_LOAD_LIST_ELEM*> createAsync(uint32_t app) {
        // A create can sleep until the element is free, so it gets a thread of its own. The
        // future's destructor waits for that thread, so a test has to let the create finish.
        return std::async(std::launch::async, [this, app] {
            SQLU_LOAD_LIST_ELEM* e = nullptr;
            EXPECT_EQ(sqlullstCreate(anchor_.get(), 3, 7, schema_.block(), table_.block(), app, &e), 0);
            return e;
        });
    }
    std::unique_ptr<sqle_dbcb> anchor_ = std::make_unique<sqle_dbcb>();
    datautiltest::DiagCapture diag_;
    Name schema_{"LOADER"}, table_{"SALES"};
};

TEST_F(LoadList, TheSameApplicationReusesItsElementAtOnce) {
    SQLU_LOAD_LIST_ELEM *first = nullptr, *again = nullptr;
    ASSERT_EQ(sqlullstCreate(anchor_.get(), 3, 7, schema_.block(), table_.block(), 1, &first), 0);
    // One word that the reuse clears and one that it keeps. The second create also brings another
    // name, which replaces the first.
    first->counter = 5;
    first->word2 = 9;
    Name other("OTHERNAME");
    ASSERT_EQ(sqlullstCreate(anchor_.get(), 3, 7, schema_.block(), other.block(), 1, &again), 0);
    EXPECT_EQ(again, first);
    EXPECT_EQ(again->counter, 0u) << "the load's own words are cleared";
    EXPECT_EQ(again->word2, 9u) << "the others stay";
    EXPECT_EQ(std::string(again->table->text, again->table->length), "OTHERNAME");
    EXPECT_EQ(sqlullstCount(anchor_.get()), 1u);
    EXPECT_EQ(count("The same load list element found!"), 1u);
}

TEST_F(LoadList, AnUntouchedElementIsTakenOverExactly60000msAfterItsLastTouch) {
    // Seconds times a million give a fixed start in microseconds.
    const int64_t t0 = int64_t(1893456000) * 1000000;
    kvtClockUseManual(t0);
    SQLU_LOAD_LIST_ELEM* e = nullptr;
    ASSERT_EQ(sqlullstCreate(anchor_.get(), 3, 7, schema_.block(), table_.block(), 1, &e), 0);
    ASSERT_EQ(kvtClockAdvance(30000 * kMs), 0);
    ASSERT_EQ(sqlullstTouch(anchor_.get(), 1, 3, 7), 1);  // the last touch: t0 + 30 s
    // Now it is 89990 ms after the create but 59990 ms after the touch. Were the time counted from
    // the create, the limit of 60000 ms would already have passed.
    ASSERT_EQ(kvtClockAdvance(59990 * kMs), 0);
    auto taker = createAsync(2);
    // The clock moves on once the taker sleeps, so its first look surely happened at 59990 ms.
    waitFor([] { return kvtClockSleepers() == 1; }, "the second load to sleep");
    EXPECT_EQ(ownerOf(3, 7), 1u) << "59990 ms without a touch: not yet";
    // 59990 + 10 = 60000 ms since the touch: reaching the limit is enough, it need not be
    // exceeded.
    ASSERT_EQ(kvtClockAdvance(10 * kMs), 0);
    ASSERT_EQ(taker.wait_for(kBound), std::future_status::ready);
    EXPECT_EQ(taker.get(), e);
    EXPECT_EQ(ownerOf(3, 7), 2u);
    EXPECT_EQ(count("Time out, load list element reuse!"), 1u);
    // The old owner's touch and removal no longer count.
    EXPECT_EQ(sqlullstTouch(anchor_.get(), 1, 3, 7), 0);
    Agent old(anchor_.get(), 1);
    // The call returns 0 although nothing is removed: that the element has passed to another
    // application is no failure for the old owner.
    EXPECT_EQ(sqlullstRemove(&old.agent, e), 0);
    EXPECT_EQ(sqlullstCount(anchor_.get()), 1u);
    EXPECT_EQ(ownerOf(3, 7), 2u);
}

TEST_F(LoadList, AnElementItsOwnerKeepsTouchingIsNeverTakenOver) {
    kvtClockUseManual(int64_t(1893456000) * 1000000);
    SQLU_LOAD_LIST_ELEM* e = nullptr;
    ASSERT_EQ(sqlullstCreate(anchor_.get(), 3, 7, schema_.block(), table_.block(), 1, &e), 0);
    auto taker = createAsync(2);
    const std::string seen = "LOAD list element found while creating!";
    waitFor([&] { return count(seen) == 1 && kvtClockSleepers() == 1; }, "the first look");
    // Five rounds of 50 s make 250 s, far beyond the limit, yet the gap between two touches stays
    // below 60 s. The count starts at 2 because the first look has logged its message already.
    for (size_t round = 2; round <= 6; ++round) {
        ASSERT_EQ(sqlullstTouch(anchor_.get(), 1, 3, 7), 1);
        ASSERT_EQ(kvtClockAdvance(50000 * kMs), 0);
        // Each touch is seen as a change; then the taker sleeps again.
        waitFor([&] { return count(seen) == round && kvtClockSleepers() == 1; }, "the next look");
        EXPECT_EQ(ownerOf(3, 7), 1u) << round;
    }
    // The owner ends its load: the waiting one makes its own element.
    Agent owner(anchor_.get(), 1);
    ASSERT_EQ(sqlullstRemove(&owner.agent, e), 0);
    // 10 ms are enough to make the sleeping taker look again; it does not wait out the minute once
    // the element is gone.
    ASSERT_EQ(kvtClockAdvance(10 * kMs), 0);
    ASSERT_EQ(taker.wait_for(kBound), std::future_status::ready);
    // The taker's element is not compared with e, which was removed: a new element may well get
    // the same address.
    EXPECT_NE(taker.get(), nullptr);
    EXPECT_EQ(ownerOf(3, 7), 2u);
    EXPECT_EQ(count("Time out, load list element reuse!"), 0u);
}

TEST_F(LoadList, RemovalByAnotherApplicationChangesNothing) {
    SQLU_LOAD_LIST_ELEM* e = nullptr;
    ASSERT_EQ(sqlullstCreate(anchor_.get(), 3, 7, schema_.block(), table_.block(), 1, &e), 0);
    Agent other(anchor_.get(), 2), owner(anchor_.get(), 1);
    EXPECT_EQ(sqlullstRemove(&other.agent, e), 0);
    EXPECT_EQ(sqlullstCount(anchor_.get()), 1u);
    EXPECT_EQ(count("I no longer own this load list element!"), 1u);
    // Two ways for a touch to miss: a listed table under the wrong application, and a table that
    // is not listed. Just one of them logs the message counted below.
    EXPECT_EQ(sqlullstTouch(anchor_.get(), 2, 3, 7), 0);
    EXPECT_EQ(sqlullstTouch(anchor_.get(), 1, 3, 8), 0);
    EXPECT_EQ(count("Failed to find load list element"), 1u);
    EXPECT_EQ(sqlullstRemove(&owner.agent, e), 0);
    EXPECT_EQ(sqlullstCount(anchor_.get()), 0u);
    EXPECT_NE(sqlullstRemove(&owner.agent, e), 0) << "no longer listed: never freed twice";
}

// An element kept after its ended sub-load (SQLU_LLST_KEEP) waits for no
// owner: another application's load takes it over at once unless a query
// still reads its messages, and another application's clean-up removes
// it; without the mark the owner rules hold.
TEST_F(LoadList, AKeptElementOfAnEndedSubLoadIsTakenOverAndRemovedWithoutItsOwner) {
    kvtClockUseManual(int64_t(1893456000) * 1000000);
    SQLU_LOAD_LIST_ELEM *kept = nullptr, *taken = nullptr;
    ASSERT_EQ(sqlullstCreate(anchor_.get(), 3, 7, schema_.block(), table_.block(), 1, &kept), 0);
    kept->flags |= SQLU_LLST_KEEP;
    kept->word2 = 0x4 | 0x1;  // the ended load's status: failed, done
    kept->word3 = 3;          // and its warnings
    // The mark frees the taker from waiting for the owner, so this reader is the one thing that
    // holds it up.
    kept->messageReaders = 1;
    auto taker = createAsync(2);
    waitFor([] { return kvtClockSleepers() == 1; }, "the second load to wait for the reader");
    EXPECT_EQ(ownerOf(3, 7), 1u) << "a query still reads the ended load's messages";
    (void)sqloxltcEx(&kept->latch);
    // The taker's thread may look at the count at the same moment, so it is changed under the
    // element's latch.
    kept->messageReaders = 0;
    (void)sqloxultEx(&kept->latch);
    // 10 ms instead of 60000: with its last reader gone, a kept element is taken at the next look.
    ASSERT_EQ(kvtClockAdvance(10 * kMs), 0);
    ASSERT_EQ(taker.wait_for(kBound), std::future_status::ready);
    EXPECT_EQ(taker.get(), kept);
    EXPECT_EQ(ownerOf(3, 7), 2u);
    EXPECT_EQ(kept->flags & SQLU_LLST_KEEP, 0u) << "the new load's element is its own";
    // The reuse by the same application leaves word2 as it was; taking over an ended load's
    // element does not.
    EXPECT_EQ(kept->word2, 0u) << "nothing of the ended load's status";
    EXPECT_EQ(kept->word3, 0u);
    EXPECT_EQ(count("Ended load's list element reused!"), 1u);
    EXPECT_EQ(count("Time out, load list element reuse!"), 0u);
    // Not kept: another application's removal changes nothing; kept: it goes.
    Agent other(anchor_.get(), 3);
    EXPECT_EQ(sqlullstRemove(&other.agent, kept), 0);
    EXPECT_EQ(sqlullstCount(anchor_.get()), 1u);
    // The agent and the call are the same as before; the mark alone makes the difference.
    kept->flags |= SQLU_LLST_KEEP;
    EXPECT_EQ(sqlullstRemove(&other.agent, kept), 0);
    EXPECT_EQ(sqlullstCount(anchor_.get()), 0u);
    // The place is free again, so this create returns without a wait and the manual clock need not
    // move.
    ASSERT_EQ(sqlullstCreate(anchor_.get(), 3, 7, schema_.block(), table_.block(), 2, &taken), 0);
    EXPECT_EQ(ownerOf(3, 7), 2u);
}

// The database's close (its agents gone) frees what its loads left: a
// kept element of an ended sub-load that nobody cleaned up, another
// element and the resource table's jobs (the leak check of the sanitizer
// build sees any block left).
TEST_F(LoadList, TheDatabasesCloseFreesItsKeptElementsAndItsJobs) {
    SQLU_LOAD_LIST_ELEM *kept = nullptr, *other = nullptr;
    ASSERT_EQ(sqlullstCreate(anchor_.get(), 3, 7, schema_.block(), table_.block(), 1, &kept), 0);
    kept->flags |= SQLU_LLST_KEEP;
    ASSERT_EQ(sqlullstCreate(anchor_.get(), 3, 8, schema_.block(), table_.block(), 2, &other), 0);
    Agent one(anchor_.get(), 1);
    uint16_t nodes[] = {0, 1, 2};
    SQLU_LOAD_JOB job{};
    job.counts[0] = 3;
    job.partitions[0] = nodes;
    ASSERT_EQ(sqlullstAddJob(&one.agent, 3, 7, &job), 0);
    sqluDatabaseClose(anchor_.get());
    // The anchor itself outlives the close and can still be asked; TearDown clears it once more
    // and expects 0.
    EXPECT_EQ(sqlullstCount(anchor_.get()), 0u);
    EXPECT_EQ(anchor_->loadList, nullptr);
    EXPECT_EQ(anchor_->resourceTable, nullptr);
    sqluDatabaseClose(anchor_.get());  // nothing left: nothing to do
    sqluDatabaseClose(nullptr);
}

TEST_F(LoadList, SchemasAlikeInTheirFirst30CharactersKeepTheirOwnElements) {
    // Both names have 31 characters and differ in the last, so a comparison cut at 30 would mix
    // them up.
    const std::string common(30, 'S');
    Name a(common + "A"), b(common + "B");
    SQLU_LOAD_LIST_ELEM *ea = nullptr, *eb = nullptr, *found = nullptr;
    ASSERT_EQ(sqlullstCreate(anchor_.get(), 3, 7, a.block(), table_.block(), 1, &ea), 0);
    ASSERT_EQ(sqlullstCreate(anchor_.get(), 3, 8, b.block(), table_.block(), 2, &eb), 0);
    EXPECT_NE(ea, eb);
    ASSERT_EQ(sqlullstFindByName(anchor_.get(), b.block(), table_.block(), &found), 0);
    // Each find leaves the list held until this release. Afterwards just the addresses are
    // compared, and nothing is read from the elements.
    sqlullstRelease(anchor_.get());
    EXPECT_EQ(found, eb);
    ASSERT_EQ(sqlullstFindByName(anchor_.get(), a.block(), table_.block(), &found), 0);
    sqlullstRelease(anchor_.get());
    EXPECT_EQ(found, ea);
    // The 30 characters that both names share are the name of neither, so the length has to match
    // too.
    Name cut(common);
    ASSERT_EQ(sqlullstFindByName(anchor_.get(), cut.block(), table_.block(), &found), 0);
    sqlullstRelease(anchor_.get());
    EXPECT_EQ(found, nullptr);
}

TEST_F(LoadList, JobsAreOnePerApplicationAndSummedIntoPartitionSets) {
    Agent one(anchor_.get(), 1), two(anchor_.get(), 2);
    // Partition n is bit 0x80 >> (n % 8) of byte n / 8: 0 gives 0x80 in byte 0, 9 gives 0x40 in
    // byte 1, and 998 and 999 give 0x02 and 0x01 in byte 124.
    uint16_t first[] = {0, 9}, second[] = {998, 999, 1200}, third[] = {8};
    SQLU_LOAD_JOB job{};
    job.counts[0] = 2;
    job.partitions[0] = first;
    job.counts[1] = 1;
    job.partitions[1] = third;
    ASSERT_EQ(sqlullstAddJob(&one.agent, 3, 7, &job), 0);
    EXPECT_TRUE(one.app.utility.flags & SQLU_APP_HAS_JOB);
    // A second job of the same application for this table is refused, while another application
    // can add its own below.
    EXPECT_EQ(sqlullstAddJob(&one.agent, 3, 7, &job), SQLU_SQLCODE_JOB_EXISTS);
    SQLU_LOAD_JOB other{};
    other.counts[0] = 3;
    other.partitions[0] = second;
    ASSERT_EQ(sqlullstAddJob(&two.agent, 3, 7, &other), 0);
    first[0] = 5;  // the table keeps its own copy
    SQLU_RESOURCE_SUMMARY s{};
    ASSERT_EQ(sqlullstGetEntry(anchor_.get(), 3, 7, &s), 0);
    // 2 + 3 partitions: 1200 is counted in the total although it has no bit in the set.
    EXPECT_EQ(s.totals[0], 5u);
    EXPECT_EQ(s.totals[1], 1u);
    EXPECT_EQ(s.sets[0][0], 0x80);
    EXPECT_EQ(s.sets[0][1], 0x40);
    EXPECT_EQ(s.sets[0][124], 0x03) << "998 and 999; 1200 lies outside the sets";
    EXPECT_EQ(s.sets[1][1], 0x80);
    sqlullstRemoveJob(&one.agent, 3, 7);
    EXPECT_FALSE(one.app.utility.flags & SQLU_APP_HAS_JOB);
    sqlullstRemoveJob(&one.agent, 3, 7);  // no job any more: nothing
    // The summary from before is passed in again; byte 0 turning to 0 shows that it is written
    // anew and not added to.
    ASSERT_EQ(sqlullstGetEntry(anchor_.get(), 3, 7, &s), 0);
    EXPECT_EQ(s.totals[0], 3u);
    EXPECT_EQ(s.sets[0][0], 0);
    sqlullstRemoveJob(&two.agent, 3, 7);
    EXPECT_EQ(anchor_->resourceTable, nullptr) << "the table's element goes with its last job";
}

TEST_F(LoadList, ManyAgentsAtOnce) {
    std::vector<std::thread> threads;
    for (uint32_t a = 1; a <= 6; ++a)
        threads.emplace_back([this, a] {
            Agent me(anchor_.get(), a);
            // Applications 1 to 6 use partitions 1 to 6, so each has a bit of its own in byte 0.
            uint16_t parts[] = {uint16_t(a)};
            SQLU_LOAD_JOB job{};
            job.counts[0] = 1;
            job.partitions[0] = parts;
            for (int i = 0; i < 50; ++i) {
                SQLU_LOAD_LIST_ELEM* e = nullptr;
                // Each application has its own table, 101 to 106, so no create has to wait for
                // another owner. The job below goes to table 7, which they share.
                ASSERT_EQ(sqlullstCreate(anchor_.get(), 3, 100 + a, schema_.block(), table_.block(), a, &e), 0);
                EXPECT_EQ(sqlullstTouch(anchor_.get(), a, 3, 100 + a), 1);
                // The shared entry goes with its last job, so over the rounds it can be made and
                // removed repeatedly while other threads use it.
                ASSERT_EQ(sqlullstAddJob(&me.agent, 3, 7, &job), 0);
                SQLU_RESOURCE_SUMMARY s{};
                EXPECT_EQ(sqlullstGetEntry(anchor_.get(), 3, 7, &s), 0);
                // Just the thread's own bit is certain here; the others come and go with their
                // threads.
                EXPECT_TRUE(s.sets[0][0] & (0x80 >> a));
                sqlullstRemoveJob(&me.agent, 3, 7);
                EXPECT_EQ(sqlullstRemove(&me.agent, e), 0);
            }
        });
    // The joins come first: the checks below hold once each thread has removed its last element
    // and its last job.
    for (auto& t : threads) t.join();
    EXPECT_EQ(sqlullstCount(anchor_.get()), 0u);
    EXPECT_EQ(anchor_->resourceTable, nullptr);
}

}  // namespace
