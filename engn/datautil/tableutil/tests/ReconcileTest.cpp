// RECONCILE with linked-file support off, on real agents of a harness
// database: a plain table ends complete with DRP set and reset and the
// administration log's start and end entries; a table in check pending is
// refused; a table that is not there is -204; a report base whose ".rid"
// file exists already is refused and the file left in place; the ".rid"
// file this run made is deleted also after a failure.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "KvtEngineHarness.h"
#include "ScratchFolder.h"
#include "kvtcatalog.h"
#include "kvtnumbers.h"
#include "sqld.h"
#include "sqlr.h"
#include "sqlt.h"
#include "sqluint.h"

namespace {

namespace fs = std::filesystem;

std::string tokens(const sqlca& ca) { return std::string(ca.sqlerrmc, size_t(std::max<int16_t>(0, ca.sqlerrml))); }

class Reconcile : public ::testing::Test {
protected:
    void SetUp() override {
        sqltSetDiagPath(scratch_.folder("diag").c_str());
        harness_ = std::make_unique<zqtest::KvtEngineHarness>(scratch_.folder("db"));
        sqlca ca{};
        ASSERT_EQ(kvtCatalogExecute(harness_->database().catalog, "KVTOWNER", "CREATE TABLE T (C1 INTEGER)", &ca), 0);
        KVT_CATALOG_SNAPSHOT* snap = nullptr;
        ASSERT_EQ(kvtCatalogSnapshotTake(harness_->database().catalog, &snap), 0);
        ASSERT_EQ(kvtCatalogSnapshotFind(snap, "KVTOWNER", "T", &t_.poolId, &t_.tableId), 0);
        kvtCatalogSnapshotRelease(snap);
        base_ = scratch_.folder("reports") + "/t";
    }
    void TearDown() override {
        harness_.reset();
        sqltSetDiagPath(nullptr);  // the folder goes with the scratch
    }
    int32_t reconcile(sqlca& ca, const char* table = "T", const char* exception = "") {
        int32_t rc = 0;
        harness_->run([&](sqle_agent_privatecb* agent) {
            rc = sqlurcon(agent, "KVTOWNER", table, "", exception, nullptr, base_.c_str(), sqlo_get_static_data(), &ca);
        });
        return rc;
    }
    uint32_t flags() {
        uint32_t f = 0;
        harness_->run([&](sqle_agent_privatecb* agent) {
            SQLD_TCB* tcb = nullptr;
            ASSERT_EQ(sqldFixTCB(agent, t_.poolId, t_.tableId, 0, 0, &tcb), 0);
            f = tcb->flags;
            ASSERT_EQ(sqldUnfixTCB(agent, tcb), 0);
        });
        return f;
    }
    std::string adminLog() {
        std::ifstream in(scratch_.folder("diag") + "/admin.log");
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }

    zqtest::ScratchFolder scratch_{"reconcile"};
    std::unique_ptr<zqtest::KvtEngineHarness> harness_;
    sqlr_tid t_{};
    std::string base_;
};

TEST_F(Reconcile, APlainTableEndsCompleteWithDrpSetAndReset) {
    for (const char* exception : {"", "VERIFY_ONLY", "verify_only_too"}) {
        SCOPED_TRACE(exception);
        sqlca ca{};
        EXPECT_EQ(reconcile(ca, "T", exception), 0) << ca.sqlcode << " " << tokens(ca);
        EXPECT_EQ(ca.sqlcode, 0);
        EXPECT_EQ(flags() & SQLD_TCB_RECONCILE_PENDING, 0u) << "DRP reset";
        EXPECT_TRUE(fs::exists(base_ + ".ulk"));
        EXPECT_TRUE(fs::exists(base_ + ".exp"));
        EXPECT_FALSE(fs::exists(base_ + ".rid")) << "the work file goes";
        fs::remove(base_ + ".ulk");
        fs::remove(base_ + ".exp");
    }
    const std::string log = adminLog();
    EXPECT_NE(log.find("1010"), std::string::npos) << log;
    EXPECT_NE(log.find("1011"), std::string::npos) << log;
}

TEST_F(Reconcile, DrpLeftByAnEarlierRunIsResetAndKeptAcrossARestart) {
    harness_->run([&](sqle_agent_privatecb* agent) {
        ASSERT_EQ(sqldTableAlter(agent, t_.poolId, t_.tableId, 0, SQLD_ALTER_RECONCILE_STATE,
                                 SQLD_TCB_RECONCILE_PENDING, SQLD_TCB_RECONCILE_PENDING, nullptr, "KVTOWNER", 8, "T", 1),
                  0);
        ASSERT_EQ(sqlrr_commit(agent, nullptr), 0);
    });
    harness_.reset();
    harness_ = std::make_unique<zqtest::KvtEngineHarness>(scratch_.folder("db"));
    EXPECT_NE(flags() & SQLD_TCB_RECONCILE_PENDING, 0u) << "kept in the catalog";
    sqlca ca{};
    EXPECT_EQ(reconcile(ca), 0) << tokens(ca);
    EXPECT_EQ(flags() & SQLD_TCB_RECONCILE_PENDING, 0u);
}

TEST_F(Reconcile, ACheckPendingTableIsRefusedAndItsRidFileGoes) {
    harness_->run([&](sqle_agent_privatecb* agent) {
        SQLD_TCB* tcb = nullptr;
        ASSERT_EQ(sqldFixTCB(agent, t_.poolId, t_.tableId, 0, 0, &tcb), 0);
        __atomic_or_fetch(&tcb->flags, SQLD_TCB_LOAD_MARK, __ATOMIC_ACQ_REL);  // the shared descriptor
        sqlca ca{};
        EXPECT_EQ(sqlurcon(agent, "KVTOWNER", "T", "", "", nullptr, base_.c_str(), sqlo_get_static_data(), &ca), -2554);
        EXPECT_EQ(ca.sqlcode, -2554);
        EXPECT_EQ(tokens(ca), "10\xFFTable in check pending state");
        EXPECT_EQ(std::string(ca.sqlerrp, 8), "SQLURECO");
        __atomic_and_fetch(&tcb->flags, ~uint32_t(SQLD_TCB_LOAD_MARK), __ATOMIC_ACQ_REL);
        ASSERT_EQ(sqldUnfixTCB(agent, tcb), 0);
    });
    EXPECT_FALSE(fs::exists(base_ + ".rid")) << "deleted also after a failure";
    EXPECT_NE(adminLog().find("1014"), std::string::npos);
}

TEST_F(Reconcile, AnExistingRidFileIsRefusedAndLeftInPlace) {
    { std::ofstream(base_ + ".rid") << "someone else's"; }
    sqlca ca{};
    EXPECT_EQ(reconcile(ca), -2554);
    EXPECT_EQ(tokens(ca), "4\xFF" + base_ + ".rid");
    std::ifstream in(base_ + ".rid");
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "someone else's");
    EXPECT_EQ(flags() & SQLD_TCB_RECONCILE_PENDING, 0u) << "refused before the table was marked";
    // A report folder that is a link is refused before anything is made.
    fs::create_directory_symlink(scratch_.folder("reports"), scratch_.path() / "linked");
    base_ = (scratch_.path() / "linked" / "u").string();
    sqlca linked{};
    EXPECT_EQ(reconcile(linked), -2554);
    EXPECT_FALSE(fs::exists(scratch_.folder("reports") + "/u.ulk"));
}

TEST_F(Reconcile, ATableThatIsNotThereIsMinus204) {
    sqlca ca{};
    EXPECT_EQ(reconcile(ca, "NOSUCH"), -204);
    EXPECT_EQ(tokens(ca), "KVTOWNER.NOSUCH");
    EXPECT_FALSE(fs::exists(base_ + ".ulk")) << "nothing made";
}

}  // namespace
