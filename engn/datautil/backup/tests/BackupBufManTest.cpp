// The backup buffer manipulator's thread (`ctest -R BackupBufMan`), run for
// real on subagents and driven by a scripted agent: several threads share
// the work list and those that find it empty end their user data at once;
// a second INITIATE is a bad state transition (-2044); every round leaves
// BACKUP_IN_PROGRESS off, also a skipped one.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "readerrig.h"

namespace {

using readtest::Backup;
using readtest::BackupOptions;
using readtest::BackupRun;
using readtest::Piece;

constexpr const char* kSpaces =
    "CREATE TABLESPACE SMS1 MANAGED BY SYSTEM USING ('sms1');\n"
    "CREATE TABLESPACE SMS2 MANAGED BY SYSTEM USING ('sms2');\n"
    "CREATE TABLESPACE DMS1 MANAGED BY DATABASE USING (FILE 'dms1a' 160, FILE 'dms1b' 160);\n"
    "CREATE TABLE APP.T (A INTEGER NOT NULL, B VARCHAR(200)) IN SMS1;\n"
    "CREATE TABLE APP.U (A INTEGER NOT NULL, B VARCHAR(200)) IN SMS2;\n"
    "CREATE TABLE APP.D (A INTEGER NOT NULL, B VARCHAR(200)) IN DMS1;\n";

class BackupBufMan : public readtest::Database {
protected:
    void SetUp() override {
        Database::SetUp();
        ddl(kSpaces);
        rows("APP.T", 1500);
        rows("APP.U", 300);
        rows("APP.D", 2000);
        open();
    }
    BackupRun backup(const BackupOptions& o) {
        BackupRun out;
        harness_->run([&](sqle_agent_privatecb* agent) {
            Backup b(agent, o, scratch_.file("image.001"));
            out = b.run();
        });
        return out;
    }
    // The table spaces whose BACKUP_IN_PROGRESS state is on.
    std::set<uint16_t> inProgress() {
        std::vector<SQLB_POOL_INFO> pools(64);
        uint32_t count = 0;
        EXPECT_EQ(sqlbQryPools(globals(), pools.data(), 64, &count), 0);
        std::set<uint16_t> on;
        for (uint32_t i = 0; i < count; ++i)
            if (pools[i].state & SQLB_POOL_BACKUP_IN_PROGRESS) on.insert(pools[i].poolId);
        return on;
    }
};

TEST_F(BackupBufMan, MoreThreadsThanTableSpacesShareTheWorkListAndTheSpareOnesEndAtOnce) {
    for (uint32_t parallelism : {2u, 8u}) {
        BackupOptions o;
        o.parallelism = parallelism;
        o.buffers = 2 * parallelism + 2;
        std::set<uint16_t> stillOn{0xFFFF};
        o.afterUserData = [&](SQLU_BAGT_CB*) { stillOn = inProgress(); };
        const BackupRun run = backup(o);
        ASSERT_TRUE(run.errors.empty()) << parallelism << ": " << run.errors.front();
        EXPECT_EQ(run.messages.at(sqluKind::SQLU_END_OF_USERDATA_MSG), int(parallelism));
        EXPECT_TRUE(stillOn.empty()) << "every round turned BACKUP_IN_PROGRESS off";
        const zqtest::ProgramEnd verify = kvtimg({"verify", run.image});
        EXPECT_EQ(verify.status, 0) << verify.out << verify.err;
        // Every table space with data is in the image once.
        std::set<uint32_t> pools;
        for (const Piece& p : run.pieces)
            if (p.header.type == 0 || p.header.type == 12) pools.insert(p.header.pool);
        EXPECT_EQ(pools, (std::set<uint32_t>{0, poolId("SMS1"), poolId("SMS2"), poolId("DMS1")}));
    }
}

TEST_F(BackupBufMan, ASecondInitiateIsABadStateTransition) {
    BackupOptions o;
    o.initiateTwice = true;
    const BackupRun run = backup(o);
    ASSERT_EQ(run.errors.size(), 1u);
    EXPECT_EQ(run.errors[0], -2044);
    EXPECT_NE(diagLog().find("Incorrect BM state transition"), std::string::npos) << diagLog();
}

TEST_F(BackupBufMan, AnIncrementalRoundThatSkipsATableSpaceStillTurnsItsStateOff) {
    sqltSetDiagLevel(4);  // the rounds' lines are information
    recordFullBackup(nextLsn());
    // SMS1 changed since the full backup, the others did not.
    stamp(poolId("SMS1"), 1, SQLB_OBJ_DATA, 3, nextLsn());
    BackupOptions o;
    o.edit = [](SQLU_BAPP_CB& r) { r.incremental = 0x10; };
    std::set<uint16_t> stillOn{0xFFFF};
    o.afterUserData = [&](SQLU_BAGT_CB*) { stillOn = inProgress(); };
    const BackupRun run = backup(o);
    ASSERT_TRUE(run.errors.empty()) << run.errors.front();
    EXPECT_TRUE(stillOn.empty());
    std::set<uint32_t> pools;
    for (const Piece& p : run.pieces)
        if (p.header.type == 0 || p.header.type == 12) pools.insert(p.header.pool);
    EXPECT_EQ(pools, (std::set<uint32_t>{poolId("SMS1")})) << readtest::describe(run);
    const std::string log = diagLog();
    sqltSetDiagLevel(3);
    EXPECT_NE(log.find("Backing up tablespace SMS1"), std::string::npos);
    for (const char* skipped : {"SMS2", "DMS1", "USERSPACE1"})
        EXPECT_NE(log.find(std::string("Incremental backup skipping tablespace ") + skipped), std::string::npos)
            << skipped;
    EXPECT_NE(log.find("Finished tablespaces"), std::string::npos);
    EXPECT_NE(log.find("Finished end data."), std::string::npos);
}

// A delta backup reads a table space changed since the last backup of any
// kind only; one whose bits say "changed since the last full backup only"
// (0x80) is skipped by a delta and read by a cumulative incremental backup.
TEST_F(BackupBufMan, ADeltaSkipsWhatOnlyTheLastFullBackupSawChangeAndACumulativeReadsIt) {
    for (uint32_t kind : {0x30u, 0x10u}) {
        recordFullBackup(nextLsn());
        ASSERT_EQ(kvtStorageSetTracking(globals(), poolId("SMS2"), 0, SQLB_TRACK_BACKUP_1, nullptr), 0);
        BackupOptions o;
        o.edit = [kind](SQLU_BAPP_CB& r) { r.incremental = kind; };
        const BackupRun run = backup(o);
        ASSERT_TRUE(run.errors.empty()) << run.errors.front();
        bool sms2 = false;
        for (const Piece& p : run.pieces) sms2 = sms2 || (p.header.type == 0 && p.header.pool == poolId("SMS2"));
        EXPECT_EQ(sms2, kind == 0x10) << std::hex << kind << "\n" << readtest::describe(run);
    }
}

}  // namespace
