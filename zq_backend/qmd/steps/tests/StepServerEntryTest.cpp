// The server's entries of a step: with the lock they give what the plain
// members give; without it none runs its member, each reports as its form
// says; a failed release is reported while what the member did stays; two
// threads on two steps never run one member inside another.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "AggreFunc.h"
#include "ZQabsMutexSemaphore.h"
#include "failingmutex.h"
#include "steptesting.h"

using namespace steptest;

namespace {

class StepServerEntry : public StepDatabase {
protected:
    void SetUp() override {
        StepDatabase::SetUp();
        wh = warehouse("WH", "DWH", "host");
        dr = table(*wh, "S.T1");
        stored = step("S1");
        target(*stored, *dr);
        site = agentSite("SITE");
        ASSERT_EQ(stored->setAgentSite(site.get()), 0);
        notifying(*stored);
        stored->setSelectStmt("SELECT A FROM S.SRC WHERE E = &cur_edtn");
        ASSERT_EQ(stored->update(), 0);
        ASSERT_EQ(bv.retrieve("S1"), 0);
    }
    // The lock replaced by the scripted one for the scope of the call.
    template <class Call>
    void withScriptedLock(Call call) {
        std::swap(DIRBase::semaphore, replaced);
        call();
        std::swap(DIRBase::semaphore, replaced);
    }
    // A caller's record, whose members other than the code a form-B entry keeps.
    static ZQRC callerRecord() {
        ZQRC rc(7, 77, ZQRC::WhsQMD);
        rc.SetZQMessage("token");
        return rc;
    }

    std::unique_ptr<InformationResource> wh;
    std::unique_ptr<DataResource> dr;
    std::unique_ptr<BusinessView> stored;
    std::unique_ptr<AgentSite> site;
    BusinessView bv;
    zqtest::ScriptedMutex lock;
    ZQabsMutexSemaphore* replaced = &lock;
};

// What a form-B entry returned: a pointer as 0 or 1, a number as it is.
using Returned = long;

struct PointerOrNumberEntry {
    const char* name;
    std::function<Returned(BusinessView&, ZQRC&)> sync;
    std::function<Returned(BusinessView&, ZQRC&)> plain;
};

std::vector<PointerOrNumberEntry> pointerOrNumberEntries() {
    auto present = [](const void* p) { return Returned{p != nullptr}; };
    return {
        {"sync_getAgentSite", [=](BusinessView& b, ZQRC& rc) { return present(b.sync_getAgentSite(rc)); },
         [=](BusinessView& b, ZQRC& rc) { return present(b.getAgentSite(rc)); }},
        {"sync_getBVScheduleListOrdered",
         [=](BusinessView& b, ZQRC& rc) { return present(b.sync_getBVScheduleListOrdered(rc)); },
         [=](BusinessView& b, ZQRC& rc) { return present(b.getBVScheduleListOrdered(rc)); }},
        {"sync_getRetryCount", [](BusinessView& b, ZQRC& rc) { return b.sync_getRetryCount(rc); },
         [](BusinessView& b, ZQRC& rc) { return b.getRetryCount(rc); }},
        {"sync_getRetryInterval", [](BusinessView& b, ZQRC& rc) { return b.sync_getRetryInterval(rc); },
         [](BusinessView& b, ZQRC& rc) { return b.getRetryInterval(rc); }},
        {"sync_getSourceIR", [=](BusinessView& b, ZQRC& rc) { return present(b.sync_getSourceIR(rc)); },
         [=](BusinessView& b, ZQRC& rc) { return present(b.getSourceIR(rc)); }},
        {"sync_getTargetIR", [=](BusinessView& b, ZQRC& rc) { return present(b.sync_getTargetIR(rc)); },
         [=](BusinessView& b, ZQRC& rc) { return present(b.getTargetIR(rc)); }},
        {"sync_getTargetResource", [=](BusinessView& b, ZQRC& rc) { return present(b.sync_getTargetResource(rc)); },
         [=](BusinessView& b, ZQRC& rc) { return present(b.getTargetResource(rc)); }},
        {"sync_getAggreFunc", [=](BusinessView& b, ZQRC& rc) { return present(b.sync_getAggreFunc(rc)); },
         [=](BusinessView& b, ZQRC& rc) { return present(b.getAggreFunc(rc)); }},
    };
}

struct StatementEntry {
    const char* name;
    std::function<ZQSTRING(BusinessView&, ZQRC&)> sync;
    std::function<ZQSTRING(BusinessView&, ZQRC&)> plain;
};

std::vector<StatementEntry> statementEntries() {
    const TimeStamp at;
    const ZQSTRING viewed("SELECT * FROM T WHERE E = &cur_edtn");
    return {
        {"sync_getTokenizedDeleteStmt", [=](BusinessView& b, ZQRC& rc) { return b.sync_getTokenizedDeleteStmt(at, 7, rc); },
         [=](BusinessView& b, ZQRC& rc) { return b.getTokenizedDeleteStmt(at, 7, rc); }},
        {"sync_getTokenizedInsertStmt", [=](BusinessView& b, ZQRC& rc) { return b.sync_getTokenizedInsertStmt(at, 7, rc); },
         [=](BusinessView& b, ZQRC& rc) { return b.getTokenizedInsertStmt(at, 7, rc); }},
        {"sync_getTokenizedSelectStmt", [=](BusinessView& b, ZQRC& rc) { return b.sync_getTokenizedSelectStmt(at, 7, rc); },
         [=](BusinessView& b, ZQRC& rc) { return b.getTokenizedSelectStmt(at, 7, rc); }},
        {"sync_getTokenizedSelectViewingStmt",
         [=](BusinessView& b, ZQRC& rc) { return b.sync_getTokenizedSelectViewingStmt(viewed, rc); },
         [=](BusinessView& b, ZQRC& rc) { return b.getTokenizedSelectViewingStmt(viewed, rc); }},
    };
}

// With the lock, every entry gives what its plain member gives, and leaves
// the lock as it found it.
TEST_F(StepServerEntry, WithTheLockTheEntriesGiveThePlainResults) {
    withScriptedLock([&] {
        for (const auto& e : pointerOrNumberEntries()) {
            ZQRC syncRc, plainRc;
            EXPECT_EQ(e.sync(bv, syncRc), e.plain(bv, plainRc)) << e.name;
            EXPECT_EQ(syncRc, int(plainRc)) << e.name;
            EXPECT_TRUE(syncRc.GetComment().empty()) << e.name;
        }
        for (const auto& e : statementEntries()) {
            ZQRC syncRc, plainRc;
            const std::string synced = text(e.sync(bv, syncRc));
            EXPECT_EQ(synced, text(e.plain(bv, plainRc))) << e.name;
            EXPECT_EQ(syncRc, int(plainRc)) << e.name;
        }
        EXPECT_EQ(bv.sync_getBVTypeKernel(), bv.getBVTypeKernel());
        EXPECT_EQ(bv.sync_getCreateTarTab(), bv.getCreateTarTab());
        EXPECT_EQ(bv.sync_getMaxEditions(), bv.getMaxEditions());
        EXPECT_EQ(bv.sync_isPersistent(), bv.isPersistent());
        int read = -1, update = -1, plainRead = -2, plainUpdate = -2;
        EXPECT_EQ(bv.sync_getAuthority("nobody", read, update), int(bv.getAuthority("nobody", plainRead, plainUpdate)));
        EXPECT_EQ(std::make_pair(read, update), std::make_pair(plainRead, plainUpdate));

        // The list entries: the frame's list of the table's writers.
        BusinessView lister;
        ASSERT_EQ(lister.sync_listFirstByTargetDR(dr.get()), 0);
        EXPECT_EQ(text(lister.getName()), "S1");
        EXPECT_EQ(lister.sync_listNext(), qmd::kNotFound);
        EXPECT_EQ(lister.sync_listNext(), qmd::kNoListing);
        // The cascade and trigger lists the server's tree jobs read.
        auto next = step("S2");
        relate("BV_POSTCASCADE_TO_BV", idOf(*stored), idOf(*next));
        ASSERT_EQ(lister.sync_listFirstByPostCascade(stored.get()), 0);
        EXPECT_EQ(text(lister.getName()), "S2");
        BusinessView plain;
        EXPECT_EQ(lister.sync_listFirstByPostCascadeFail(stored.get()),
                  int(plain.listFirstByPostCascadeFail(stored.get())));
        EXPECT_EQ(lister.sync_listFirstByTriggeredList(nullptr), int(plain.listFirstByTriggeredList(nullptr)));
        EXPECT_EQ(lister.sync_listFirstByTriggeredListFail(nullptr),
                  int(plain.listFirstByTriggeredListFail(nullptr)));

        // The object entries.
        BusinessView reader;
        ZQSTRING wanted("S1");
        ASSERT_EQ(reader.sync_retrieve(wanted), 0);
        EXPECT_EQ(text(wanted), "S1");
        EXPECT_EQ(reader.sync_retrieve(ZQSTRING("none")), qmd::kNotFound);
        DIRId id = stored->getDIRId();
        ASSERT_EQ(reader.sync_retrieveId(id), 0);
        EXPECT_EQ(reader.sync_setStatus(BusinessView::Test), 0);
        EXPECT_EQ(reader.sync_update(), 0);
        EXPECT_EQ(column("businessview", "status", idOf(*stored)), "Test");
    });
    EXPECT_EQ(lock.held, 0);
    EXPECT_EQ(lock.releasedUnheld, 0);
}

// The objects that the pointer entries hand out are the step's: the same
// ones on every call.
TEST_F(StepServerEntry, ThePointersAreTheStepsOwn) {
    ZQRC rc;
    AgentSite* agent = bv.sync_getAgentSite(rc);
    ASSERT_NE(agent, nullptr);
    EXPECT_EQ(text(agent->getName()), "SITE");
    EXPECT_EQ(bv.sync_getAgentSite(rc), agent);
    DataResource* table = bv.sync_getTargetResource(rc);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(bv.sync_getTargetResource(rc), table);
    AggreFunc* program = bv.sync_getAggreFunc(rc);
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(bv.sync_getAggreFunc(rc), program);
    EXPECT_EQ(bv.sync_getTargetIR(rc), bv.sync_getTargetIR(rc));
    auto* schedules = bv.sync_getBVScheduleListOrdered(rc);
    EXPECT_EQ(bv.sync_getBVScheduleListOrdered(rc), schedules);
    EXPECT_EQ(rc, 0);
}

// Without the lock no entry calls its member, and none gives back a lock
// it did not take.
TEST_F(StepServerEntry, WithoutTheLockNoEntryRunsItsMember) {
    lock.failAcquire = true;
    auto expectAcquireFailure = [](const ZQRC& rc, const std::string& entry) {
        EXPECT_EQ(rc, zqcode::kMutexNotCreated) << entry;
        EXPECT_EQ(text(rc.GetComment()), "BusinessView::" + entry + " - Acquire");
    };
    withScriptedLock([&] {
        // Entries that return a ZQRC: the lock's failure, nothing changed.
        BusinessView fresh;
        expectAcquireFailure(fresh.sync_retrieve("S1"), "sync_retrieve");
        DIRId id = stored->getDIRId();
        expectAcquireFailure(fresh.sync_retrieveId(id), "sync_retrieveId");
        expectAcquireFailure(fresh.sync_listFirstByTargetDR(dr.get()), "sync_listFirstByTargetDR");
        expectAcquireFailure(fresh.sync_listNext(), "sync_listNext");
        expectAcquireFailure(fresh.sync_listFirstByPostCascade(stored.get()), "sync_listFirstByPostCascade");
        expectAcquireFailure(fresh.sync_listFirstByPostCascadeFail(stored.get()), "sync_listFirstByPostCascadeFail");
        expectAcquireFailure(fresh.sync_listFirstByTriggeredList(nullptr), "sync_listFirstByTriggeredList");
        expectAcquireFailure(fresh.sync_listFirstByTriggeredListFail(nullptr), "sync_listFirstByTriggeredListFail");
        EXPECT_EQ(fresh.isStored(), 0);
        EXPECT_EQ(text(fresh.getName()), "");
        int read = -1, update = -1;
        expectAcquireFailure(bv.sync_getAuthority("nobody", read, update), "sync_getAuthority");
        EXPECT_EQ(std::make_pair(read, update), std::make_pair(-1, -1));
        expectAcquireFailure(bv.sync_setStatus(BusinessView::Production), "sync_setStatus");
        EXPECT_EQ(bv.getStatus(), BusinessView::Development);
        ASSERT_EQ(bv.setName("renamed"), 0);
        expectAcquireFailure(bv.sync_update(), "sync_update");
        EXPECT_EQ(column("businessview", "name", idOf(*stored)), "S1");

        // Pointers and numbers: the caller's code and comment, its other members kept.
        for (const auto& e : pointerOrNumberEntries()) {
            ZQRC rc = callerRecord();
            EXPECT_EQ(e.sync(bv, rc), 0) << e.name;
            expectAcquireFailure(rc, e.name);
            EXPECT_EQ(rc.GetSecondaryCode(), 77) << e.name;
            EXPECT_EQ(rc.GetDomain(), ZQRC::WhsQMD) << e.name;
            EXPECT_EQ(text(rc.token(0)), "token") << e.name;
        }
        // No return code: 0, and a target that counts as kept.
        EXPECT_EQ(bv.sync_getBVTypeKernel(), 0u);
        EXPECT_EQ(bv.sync_getCreateTarTab(), 0);
        EXPECT_EQ(bv.sync_getMaxEditions(), 0);
        EXPECT_EQ(bv.sync_isPersistent(), 1);
        // Statements: empty, the failure in rc.
        for (const auto& e : statementEntries()) {
            ZQRC rc;
            EXPECT_EQ(text(e.sync(bv, rc)), "") << e.name;
            expectAcquireFailure(rc, e.name);
        }
    });
    EXPECT_EQ(lock.held, 0);
    EXPECT_EQ(lock.releasedUnheld, 0);
}

// A failed release: what the member did stays; the ZQRC entries return the
// lock's failure in place of the member's result, the others report it in
// rc and still give their result, the entries without rc do not see it.
TEST_F(StepServerEntry, AFailedReleaseIsReportedAndTheWorkStays) {
    lock.failRelease = true;
    withScriptedLock([&] {
        ASSERT_EQ(bv.setName("renamed"), 0);
        const ZQRC updated = bv.sync_update();
        EXPECT_EQ(updated, 9012);
        EXPECT_EQ(text(updated.GetComment()), "BusinessView::sync_update - Release");
        EXPECT_EQ(column("businessview", "name", idOf(*stored)), "renamed");

        BusinessView lister;
        const ZQRC listed = lister.sync_listFirstByTargetDR(dr.get());
        EXPECT_EQ(listed, 9012);
        EXPECT_EQ(text(listed.GetComment()), "BusinessView::sync_listFirstByTargetDR - Release");
        EXPECT_EQ(text(lister.getName()), "renamed") << "the list was opened";

        ZQRC rc = callerRecord();
        EXPECT_NE(bv.sync_getTargetResource(rc), nullptr);
        EXPECT_EQ(rc, 9012);
        EXPECT_EQ(text(rc.GetComment()), "BusinessView::sync_getTargetResource - Release");

        EXPECT_EQ(bv.sync_isPersistent(), bv.isPersistent());
        ZQRC statementRc;
        EXPECT_FALSE(bv.sync_getTokenizedSelectStmt(TimeStamp(), 1, statementRc).empty());
        EXPECT_EQ(statementRc, 0);
        EXPECT_TRUE(statementRc.GetComment().empty());
    });
    EXPECT_EQ(lock.held, 0);
    EXPECT_EQ(lock.releasedUnheld, 0);
}

// Loads agent sites for the step's collection while recording whether two
// loads ever run at the same time.
std::atomic<int> loadsInside{0};
std::atomic<int> loadOverlaps{0};
std::atomic<int> loads{0};

ZQRC recordedAgentSiteLoad(DIRBase& object, DIRId& id) {
    if (loadsInside.fetch_add(1) != 0) ++loadOverlaps;
    ++loads;
    // Long enough for the other thread to come in, were it not kept out.
    std::this_thread::sleep_for(std::chrono::microseconds(300));
    ZQRC rc = static_cast<AgentSite&>(object).retrieveId(id);
    --loadsInside;
    return rc;
}

// Two threads, each on a step of its own, calling entries in a loop: the
// load that runs inside sync_getAgentSite never overlaps with another.
TEST_F(StepServerEntry, TwoThreadsOnTwoStepsNeverOverlap) {
    auto other = step("S2");
    auto otherSite = agentSite("SITE2");
    ASSERT_EQ(other->setAgentSite(otherSite.get()), 0);
    ASSERT_TRUE(DIRBase::registerKind(DIRBase::AgentSiteType, []() -> DIRBase* { return new AgentSite; },
                                      recordedAgentSiteLoad));
    loadsInside = 0;
    loadOverlaps = 0;
    loads = 0;
    constexpr int kRounds = 25;
    auto work = [&](const char* stepName, const char* siteName, std::vector<std::string>& failed) {
        BusinessView own;
        for (int i = 0; i < kRounds; ++i) {
            // A load by name renews the collections: the site is loaded again.
            if (own.sync_retrieve(stepName) != 0) failed.push_back("retrieve");
            ZQRC rc;
            AgentSite* s = own.sync_getAgentSite(rc);
            if (!s || rc != 0 || text(s->getName()) != siteName) failed.push_back("agent site");
            (void)own.sync_getRetryCount(rc);
            (void)own.sync_isPersistent();
            (void)own.sync_getTokenizedSelectStmt(TimeStamp(), i, rc);
        }
    };
    std::vector<std::string> failures[2];
    std::thread a(work, "S1", "SITE", std::ref(failures[0]));
    std::thread b(work, "S2", "SITE2", std::ref(failures[1]));
    a.join();
    b.join();
    ASSERT_TRUE(DIRBase::registerKind<AgentSite>(DIRBase::AgentSiteType));
    EXPECT_TRUE(failures[0].empty()) << failures[0].front();
    EXPECT_TRUE(failures[1].empty()) << failures[1].front();
    EXPECT_EQ(loads, 2 * kRounds);
    EXPECT_EQ(loadOverlaps, 0);
}

}  // namespace
