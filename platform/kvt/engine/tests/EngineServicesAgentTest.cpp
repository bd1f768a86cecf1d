// The services of backup and restore that need an engine: subagents of an
// agent on the embedded engine (threads, each an agent of the same
// database, joined by Cleanup), the configuration calls over a database's
// db.cfg (an image's block written whole or refused), the log writer
// closed and reopened around a restore, and the recovery check.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <thread>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>

#include "KvtEngineHarness.h"
#include "ScratchFolder.h"
#include "cfgfile.h"
#include "forkedchildren.h"
#include "kvtfault.h"
#include "sqlescoord.h"
#include "sqld.h"
#include "sqlf.h"
#include "sqlp.h"

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Ran {
    std::mutex mutex;
    std::set<uint32_t> indexes;
    std::atomic<int> ownAgent{0};
    sqle_agent_privatecb* parent = nullptr;
    std::atomic<int> sameDatabase{0};
    sqle_dbcb* database = nullptr;
};

void subagentEntry(sqle_agent_privatecb* sub, uint32_t index, void* context) {
    auto* ran = static_cast<Ran*>(context);
    if (sub && sub->database == ran->database) ++ran->sameDatabase;
    std::lock_guard<std::mutex> lock(ran->mutex);
    ran->indexes.insert(index);
    if (sub && sub != ran->parent) ++ran->ownAgent;
}

class EngineBackupServicesAgent : public ::testing::Test {
protected:
    void SetUp() override { kvtFaultReset(); }
    zqtest::ScratchFolder scratch_{"enginebackupagent"};
    zqtest::KvtEngineHarness harness_{scratch_.folder("engine")};
    std::string db_ = scratch_.path().string() + "/engine/NODE0000";
};

TEST_F(EngineBackupServicesAgent, SubagentsRunAsAgentsOfTheSameDatabaseAndCleanupJoinsThem) {
    ASSERT_EQ(harness_.openCode(), 0);
    Ran ran;
    ran.database = &harness_.database();
    harness_.run([&](sqle_agent_privatecb* agent) {
        ran.parent = agent;
        SQLE_SCOORD_CB* handle = nullptr;
        ASSERT_EQ(sqleInitScoordCB(agent, subagentEntry, &ran, &handle), 0);
        sqeScoordCB cb(handle);
        EXPECT_EQ(cb.AsyncGetScoords(1, 0x12345678), SQLO_CALL_FAILED);
        ASSERT_EQ(cb.AsyncGetScoords(3, SQLE_SCOORD_REQUEST_BACKUP), 0);
        ASSERT_EQ(cb.AsyncGetScoords(1, SQLE_SCOORD_REQUEST_BACKUP), 0);
        EXPECT_EQ(cb.Cleanup(), 0);
        EXPECT_EQ(sqleTermScoordCB(handle), 0);
    });
    EXPECT_EQ(ran.indexes, (std::set<uint32_t>{0, 1, 2, 3}));
    EXPECT_EQ(ran.ownAgent.load(), 4);  // each with an agent block of its own
    EXPECT_EQ(ran.sameDatabase.load(), 4);
}

TEST_F(EngineBackupServicesAgent, TheLogWriterClosesAndReopensAroundARestore) {
    ASSERT_EQ(harness_.openCode(), 0);
    harness_.run([&](sqle_agent_privatecb* agent) {
        std::vector<uint8_t> header(SQLP_LOG_CONTROL_SIZE);
        ASSERT_EQ(sqlpblfh(agent, 0, header.data()), 0);
        // While the writer runs, the control cannot be replaced.
        EXPECT_NE(sqlprlfh(db_.c_str(), "", header.data(), nullptr, nullptr, 0, 0), 0);
        ASSERT_EQ(sqlpEndDPSbyRestore(agent), 0);
        ASSERT_EQ(sqlprlfh(db_.c_str(), "", header.data(), nullptr, nullptr, 0, 0), 0);
        EXPECT_FALSE(std::filesystem::exists(db_ + "/log/displaced.1")) << "its own log's files stay";
        uint32_t flags = 0;
        EXPECT_EQ(sqlpglhu(db_.c_str(), SQLP_GLHU_READ, &flags), 0);
        EXPECT_EQ(sqlprchk(db_.c_str(), SQLP_GLHU_UPDATE, harness_.database().globals), 0);
        // An image brings no log files: the log folder may lack the current one.
        for (const auto& f : std::filesystem::directory_iterator(db_ + "/log"))
            if (f.path().extension() == ".LOG") std::filesystem::remove(f.path());
        ASSERT_EQ(sqlpRestartDPSbyRestore(agent, 0), 0);
        int logFiles = 0;
        for (const auto& f : std::filesystem::directory_iterator(db_ + "/log")) logFiles += f.path().extension() == ".LOG";
        EXPECT_GT(logFiles, 0);  // made again at the installed position
        SQLP_LSN head{};
        EXPECT_EQ(sqlpGetHeadLSN(agent, &head), 0);
        uint32_t chain = 0;
        EXPECT_EQ(sqlpGetCId(agent, &chain), 0);
        uint8_t marker[12];
        ASSERT_EQ(sqlpGetStartMarker(agent, marker), 0);
        EXPECT_EQ(sqlpValidateBackupCid(db_.c_str(), 0, marker), 0);
        EXPECT_EQ(sqlpSplitImageStandby(agent), 0);
        EXPECT_EQ(sqlpgrml("", "", 0, 0, nullptr, 4, 0, ""), 0);
        EXPECT_EQ(sqlpRemoveRetrievedLogFiles("", 0, 0), 0);
        // An older image's log control needs no conversion: it is only checked.
        EXPECT_EQ(sqlpMigrate(SQLP_MIGRATE_RESTORE, header.data(), 0x900, ""), 0);
        std::vector<uint8_t> damaged = header;
        damaged[64] ^= 1;
        EXPECT_EQ(sqlpMigrate(SQLP_MIGRATE_RESTORE, damaged.data(), 0x900, ""), SQLP_LOG_DAMAGED);
        EXPECT_EQ(sqlpMigrate(3, header.data(), 0x900, ""), SQLP_LOG_RECORD_NOT_VALID);
        std::vector<uint8_t> configuration(SQLF_CFG_BLOCK_SIZE, 0x11);
        EXPECT_EQ(sqlpMirrorlogpathFromV6V7LFH(header.data(), configuration.data()), 0);
        EXPECT_EQ(configuration, std::vector<uint8_t>(SQLF_CFG_BLOCK_SIZE, 0x11));
        sqlca ca{};
        EXPECT_EQ(sqlpngsca(agent, SQLP_RESTORE_PENDING, "sqlufrol", &ca), -1119);
        EXPECT_EQ(std::string(ca.sqlerrp, 8), "sqlufrol");
        EXPECT_EQ(sqlprLoadCopy(agent, nullptr, nullptr, &ca), SQLO_CALL_FAILED);  // no utility library
        EXPECT_EQ(sqlpRfwdQuery(agent, 33, "", "", 0, nullptr, &ca), 0);
        EXPECT_EQ(ca.sqlcode, 0);
    });
}

// A restore's log control writes: each costs a safe write (two syncs), so
// one that would put on disk what the file holds already is not made. A
// state whose write failed is written again; the close before the image's
// control is installed leaves the file as it is.
TEST_F(EngineBackupServicesAgent, TheLogControlIsWrittenOnlyWhenARestoreChangesIt) {
    ASSERT_EQ(harness_.openCode(), 0);
    const std::string control = db_ + "/log/SQLOGCTL.LFH";
    // Each write gives the control a new sequence number.
    std::string last;
    const auto written = [&] {
        const std::string now = readFile(control);
        EXPECT_FALSE(now.empty());
        const bool changed = now != last;
        last = now;
        return changed;
    };
    harness_.run([&](sqle_agent_privatecb* agent) {
        written();
        uint32_t flags = 0;
        struct Step {
            const char* what;
            std::function<int()> call;
            bool writes;
        };
        const auto state = [&](uint32_t s) { return [&, s] { return sqlpSetDbState(db_.c_str(), s); }; };
        std::vector<uint8_t> header(SQLP_LOG_CONTROL_SIZE);
        const Step steps[] = {
            {"restore pending", state(SQLP_DB_STATE_RESTORE_PENDING), true},
            {"the update after it", [&] { return sqlpglhu(db_.c_str(), SQLP_GLHU_UPDATE, &flags); }, false},
            {"the same state again", state(SQLP_DB_STATE_RESTORE_PENDING), false},
            {"a state whose write fails",
             [&] {
                 EXPECT_EQ(kvtFaultSet("fsync:1"), 0);
                 const int rc = sqlpSetDbState(db_.c_str(), SQLP_DB_STATE_ROLLFORWARD_PENDING);
                 kvtFaultReset();
                 EXPECT_NE(rc, 0);
                 return 0;
             },
             false},
            {"that state again", state(SQLP_DB_STATE_ROLLFORWARD_PENDING), true},
            {"normal", state(SQLP_DB_STATE_NORMAL), true},
            {"the image's copy", [&] { return sqlpblfh(agent, 0, header.data()); }, false},
            {"the close before the install", [&] { return sqlpEndDPSbyRestore(agent); }, false},
            {"the file's state, the log closed", state(SQLP_DB_STATE_NORMAL), false},
            {"restore pending, the log closed", state(SQLP_DB_STATE_RESTORE_PENDING), true},
            {"the update, the log closed", [&] { return sqlpglhu(db_.c_str(), SQLP_GLHU_UPDATE, &flags); }, false},
            {"the install", [&] { return sqlprlfh(db_.c_str(), "", header.data(), nullptr, nullptr, 0, 0); }, true},
            {"the open after it", [&] { return sqlpRestartDPSbyRestore(agent, 0); }, true},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            ASSERT_EQ(step.call(), 0);
            EXPECT_EQ(written(), step.writes);
        }
    });
}

TEST_F(EngineBackupServicesAgent, AnImagesConfigurationBlockIsWrittenWholeOrRefused) {
    ASSERT_EQ(harness_.openCode(), 0);
    const std::string path = db_ + "/db.cfg";
    ASSERT_EQ(kvt::inst::writeDefaultConfig(path, kvt::inst::ConfigScope::Database), 0);
    const std::string before = readFile(path);
    ASSERT_EQ(before.size(), size_t(SQLF_CFG_BLOCK_SIZE));
    // An update the engine makes of its own.
    const int32_t value = 4321;
    ASSERT_EQ(sqlfIntUpdateDbCfg(db_.c_str(), kvt::inst::SQLF_DBTN_DB_LOG_VALUE, &value, sizeof value), 0);
    const std::string updated = readFile(path);
    EXPECT_NE(updated, before);
    // An image's block: a flipped byte or a short block is refused, the file stays.
    std::string bad = before;
    bad[200] ^= 1;
    EXPECT_EQ(sqlf_restore(db_.c_str(), bad.data(), uint32_t(bad.size())), SQLF_CFG_NOT_VALID);
    EXPECT_EQ(sqlf_restore(db_.c_str(), before.data(), 100), SQLF_CFG_NOT_VALID);
    EXPECT_EQ(readFile(path), updated);
    ASSERT_EQ(sqlf_restore(db_.c_str(), before.data(), uint32_t(before.size())), 0);
    EXPECT_EQ(readFile(path), before);
    EXPECT_EQ(sqlfmigr(db_.c_str(), SQLF_CFG_LEVEL_CURRENT), 0);
    EXPECT_EQ(sqlfmigr(db_.c_str(), 60), SQLF_CFG_NOT_VALID);
    // The storage manager's texts for a vendor library; its password never comes back.
    ASSERT_EQ(kvt::inst::updateConfig(path, kvt::inst::ConfigScope::Database, [](kvt::inst::ConfigBlock& b) {
                  if (int32_t rc = b.set(kvt::inst::SQLF_DBTN_KWF_OWNER, "owner1")) return rc;
                  if (int32_t rc = b.set(kvt::inst::SQLF_DBTN_KWF_NODENAME, "node7")) return rc;
                  return b.set(kvt::inst::SQLF_DBTN_KWF_PASSWORD, "secret");
              }),
              0);
    std::string area(SQLF_VENDOR_AREA_SIZE, 'x');
    ASSERT_EQ(sqlfixdb(db_.c_str(), area.data(), uint32_t(area.size())), 0);
    EXPECT_STREQ(area.data() + SQLF_VENDOR_OWNER, "owner1");
    EXPECT_STREQ(area.data() + SQLF_VENDOR_NODENAME, "node7");
    EXPECT_STREQ(area.data() + SQLF_VENDOR_MGMTCLASS, "");
    EXPECT_EQ(area.find("secret"), std::string::npos);
    EXPECT_EQ(sqlfixdb(db_.c_str(), area.data(), 10), SQLO_AREA_TOO_SMALL);
    ASSERT_EQ(sqlf_restore(db_.c_str(), before.data(), uint32_t(before.size())), 0);
    std::string block(SQLF_CFG_BLOCK_SIZE, '\0');
    EXPECT_NE(sqlfgdbc("NOSUCHDB", block.data(), uint32_t(block.size())), 0);
    EXPECT_EQ(sqlfgdbc("NOSUCHDB", block.data(), 10), SQLO_AREA_TOO_SMALL);
    // A kill at the write leaves the old block or the new.
    EXPECT_EQ(zqtest::inChild([&] {
                  kvtKillPointSet("restore.dbcfg", 1);
                  return sqlf_restore(db_.c_str(), updated.data(), uint32_t(updated.size())) == 0 ? 2 : 3;
              }),
              KVT_KILLPOINT_STATUS);
    EXPECT_EQ(readFile(path), before);
}

// A finished backup's time goes into its database's db.cfg; a timestamp
// that is not one changes nothing.
TEST_F(EngineBackupServicesAgent, TheBackupTimeIsRecordedInTheDatabasesConfiguration) {
    ASSERT_EQ(harness_.openCode(), 0);
    const std::string path = db_ + "/db.cfg";
    ASSERT_EQ(kvt::inst::writeDefaultConfig(path, kvt::inst::ConfigScope::Database), 0);
    const auto lastBackup = [&] {
        kvt::inst::ConfigBlock block(kvt::inst::ConfigScope::Database);
        std::string time;
        EXPECT_EQ(kvt::inst::readConfig(path, kvt::inst::ConfigScope::Database, block), 0);
        EXPECT_EQ(block.get(kvt::inst::SQLF_DBTN_LAST_BACKUP, time), 0);
        return time;
    };
    EXPECT_EQ(lastBackup(), "");
    harness_.run([&](sqle_agent_privatecb* agent) {
        EXPECT_EQ(sqlebutm(agent, "20261229123456"), 0);
        for (const char* bad : {"2026122912345", "2026122912345X", "202612291234567", ""})
            EXPECT_EQ(sqlebutm(agent, bad), SQLO_CALL_FAILED) << bad;
        EXPECT_EQ(sqlebutm(agent, nullptr), SQLO_CALL_FAILED);
    });
    EXPECT_EQ(sqlebutm(nullptr, "20261229123456"), SQLO_CALL_FAILED);
    EXPECT_EQ(lastBackup(), "20261229123456");
}

TEST_F(EngineBackupServicesAgent, ExclusiveModeIsRefusedWhileAnotherApplicationIsConnected) {
    ASSERT_EQ(harness_.openCode(), 0);
    harness_.run([&](sqle_agent_privatecb* agent) {
        EXPECT_EQ(sqleUpgradeToExclusiveMode(agent, SQLE_EXCLUSIVE_DATABASE), 0);
        EXPECT_EQ(sqleUpgradeToExclusiveMode(agent, 1), SQLO_CALL_FAILED);
        // A second application's agent on a thread of its own.
        sqle_appcb other = harness_.application();
        other.handle = 77;
        std::mutex m;
        std::condition_variable cv;
        int phase = 0;
        std::thread t([&] {
            uint32_t edu = 0;
            kvtEduAdoptThread("kvtother", &edu);
            sqle_agent_privatecb* b = nullptr;
            const int rc = kvtAgentCreate(&harness_.database(), &other, &b);
            {
                std::lock_guard<std::mutex> g(m);
                phase = rc == 0 ? 1 : -1;
            }
            cv.notify_all();
            std::unique_lock<std::mutex> lock(m);
            cv.wait_for(lock, std::chrono::seconds(30), [&] { return phase == 2; });
            if (b) kvtAgentDestroy(b);
            lock.unlock();
            kvtEduReleaseThread();
        });
        {
            std::unique_lock<std::mutex> lock(m);
            ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(30), [&] { return phase != 0; }));
        }
        EXPECT_EQ(phase, 1);
        EXPECT_EQ(sqleUpgradeToExclusiveMode(agent, SQLE_EXCLUSIVE_DATABASE), -1035);
        {
            std::lock_guard<std::mutex> g(m);
            phase = 2;
        }
        cv.notify_all();
        t.join();
        EXPECT_EQ(sqleUpgradeToExclusiveMode(agent, SQLE_EXCLUSIVE_DATABASE), 0);
        EXPECT_LT(sqleCompareIrelno(0x01010105, 0x01010106), 0);
        EXPECT_EQ(sqldDelTCBsInPool(agent, SQLD_ALL_POOLS), 0);
        EXPECT_EQ(sqldDelTCBsInPool(agent, 0), 0);
        EXPECT_EQ(sqleCompareIrelno(0x01010106, 0x01010106), 0);
    });
}

}  // namespace
