// Restart: units without a commit record taken back (their pages from the
// journal, their records through the undo hooks), committed units' pending
// entries finished exactly once, a restart that a crash interrupts run
// again, log files switched and reused.
#include <set>

#include "LogTestSupport.h"

namespace {

using namespace logtest;
using Calls = std::vector<std::string>;

class KvtRecovery : public LogTest {
protected:
    int bufferPoolFrames() override { return 8; }
    int32_t logFilePages() override { return 8; }
    void SetUp() override {
        LogTest::SetUp();
        recording().file = scratch_.file("hooks.txt");
    }
    size_t count(const std::string& call) {
        const std::vector<std::string> lines = recording().fromFile();
        return size_t(std::count(lines.begin(), lines.end(), call));
    }
};

TEST_F(KvtRecovery, AUnitWithoutItsCommitIsTakenBackAndACommittedOneStays) {
    auto& t = makeTable(dmtest::peopleTable());
    EXPECT_EQ(inLoggedChild([&](SQLD_DATABASE*) {
                  for (int i = 0; i < 200; ++i)
                      if (insert(t, i, "kept")) return 1;
                  if (sqlrr_commit(agent(0), nullptr)) return 2;
                  if (writeRecord(0, SQLP_LR_LOAD_START, "LD01")) return 3;
                  for (int i = 200; i < 2000; ++i)
                      if (insert(t, i, "a row of the unit the crash takes back")) return 4;
                  for (const auto& [rid, p] : scanAll(t))
                      if (p.id % 2 == 0 && sqldDeleteRow(agent(0), &t.tcb, rid)) return 5;
                  // Its pages reach their objects; its journal stays.
                  if (sqldFlushTable(&t.tcb) || sqlpflog(agent(0), nullptr)) return 6;
                  return 0;
              }),
              0);
    EXPECT_EQ(count("undo 74 LD01"), 1u);
    std::vector<std::string> want;
    for (int i = 0; i < 200; ++i) want.push_back(std::to_string(i) + ":kept");
    std::sort(want.begin(), want.end());
    EXPECT_EQ(people(t), want);
    EXPECT_TRUE(journals().empty());
    // Log files switched as the unit went (8 pages each), and a second restart changes nothing.
    EXPECT_TRUE(std::filesystem::exists(dbFolder_ + "/log/S0000001.LOG"));
    restartAll();
    EXPECT_EQ(people(t), want);
    EXPECT_EQ(count("undo 74 LD01"), 1u);
}

TEST_F(KvtRecovery, PendingEntriesRunExactlyOnceWhenTheCrashComesBetweenThem) {
    auto& t = makeTable(dmtest::peopleTable());
    EXPECT_EQ(inLoggedChild(
                  [&](SQLD_DATABASE*) {
                      if (insert(t, 1, "r") || queue(0, 15, "one") || queue(0, 26, "two") || queue(0, 32, "three"))
                          return 1;
                      return sqlrr_commit(agent(0), nullptr) ? 2 : 0;
                  },
                  0, [] { kvtKillPointSet("uow.pending", 2); }),
              KVT_KILLPOINT_STATUS);
    EXPECT_EQ(recording().fromFile(),
              (Calls{"commit callback", "pending 15 one mode 0", "pending 26 two mode 0", "pending 32 three mode 1"}));
    EXPECT_EQ(people(t), (Calls{"1:r"}));
    restartAll();
    EXPECT_EQ(count("pending 32 three mode 1"), 1u);
}

TEST_F(KvtRecovery, ARestartThatACrashEndsIsRunAgainToTheSameEnd) {
    auto& t = makeTable(dmtest::peopleTable());
    auto& other = makeTable(dmtest::peopleTable(), 5);
    for (unsigned step = 1; step <= 3; ++step) {
        SCOPED_TRACE(step);
        std::filesystem::remove(recording().file);
        closeAll();
        // A committed unit whose pending entry has not run, beside a loser of another agent.
        EXPECT_EQ(childOverClosedDatabase([&](SQLD_DATABASE* d) {
                      if (sqldInitAgent(agent(1), d) || insert(other, 9, "loser", 1) || sqldFlushTable(&other.tcb))
                          return 1;
                      if (insert(t, 1, "committed") || queue(0, 15, "once")) return 2;
                      kvtKillPointSet("uow.commit", 1);
                      return sqlrr_commit(agent(0), nullptr) ? 3 : 0;
                  }),
                  KVT_KILLPOINT_STATUS);
        // The next open's restart dies at its step; the one after finishes.
        EXPECT_EQ(childOverClosedDatabase([](SQLD_DATABASE*) { return 0; },
                                          [&] { kvtKillPointSet("restart.step", step); }),
                  KVT_KILLPOINT_STATUS);
        openAll();
        EXPECT_EQ(count("pending 15 once mode 1"), 1u);
        EXPECT_EQ(people(t), (Calls{"1:committed"}));
        EXPECT_TRUE(people(other).empty());
        EXPECT_TRUE(journals().empty());
        for (const auto& [rid, p] : scanAll(t)) ASSERT_EQ(sqldDeleteRow(agent(0), &t.tcb, rid), 0);
        ASSERT_EQ(sqlrr_commit(agent(0), nullptr), 0);
    }
}

// The thin roll-forward over a log that LOGRETAIN keeps whole.
class KvtRecoveryRollForward : public LogTest {
protected:
    bool logRetain() override { return true; }
    int32_t logFilePages() override { return 4; }
};

TEST_F(KvtRecoveryRollForward, ReplaysTheUtilitiesRecordsAndPendingEntriesOfCommittedUnitsInMode2) {
    ASSERT_EQ(writeRecord(0, SQLP_LR_LOAD_START, "LD01"), 0);
    ASSERT_EQ(queue(0, 18, "copy"), 0);
    ASSERT_EQ(sqlrr_commit(agent(0), nullptr), 0);
    for (int i = 0; i < 12; ++i) ASSERT_EQ(writeRecord(0, SQLP_LR_LOAD_START_COMPENSATION, std::string(2000, 'f')), 0);
    ASSERT_EQ(sqlrr_commit(agent(0), nullptr), 0);
    ASSERT_EQ(writeRecord(0, SQLP_LR_LOAD_START, "LOSE"), 0);
    ASSERT_EQ(sqlrr_rollback(agent(0), nullptr), 0);
    EXPECT_EQ(sqlpIsRfwRecoverable(agent(0)), 1);
    recording().taken();
    int32_t outcome = -1;
    int64_t first = 0, last = 0;
    uint32_t units = 0;
    ASSERT_EQ(sqlpForwardRecovery(agent(0), 1, "", &outcome, &first, &last, &units, 1), 0);
    EXPECT_EQ(recording().taken(), (Calls{"redo 74 LD01", "pending 18 copy mode 2"}));
    EXPECT_EQ(units, 2u);
    EXPECT_EQ(outcome, 0);
    EXPECT_GT(last, first);
    EXPECT_TRUE(std::filesystem::exists(dbFolder_ + "/log/S0000002.LOG")) << "the files were kept";
}

TEST_F(KvtRecoveryRollForward, AnswersItsCodeWhenAUnitChangedPages) {
    auto& t = makeTable(dmtest::peopleTable());
    ASSERT_EQ(insert(t, 1, "row"), 0);
    ASSERT_EQ(sqlrr_commit(agent(0), nullptr), 0);
    recording().taken();
    EXPECT_EQ(sqlpForwardRecovery(agent(0), 1, "", nullptr, nullptr, nullptr, nullptr, 1), SQLP_RFW_NOT_MODELLED);
    EXPECT_TRUE(recording().taken().empty());
}

// A load's unit (it wrote a load start record) changes its table's pages,
// which its copy and its own records replay: the roll-forward takes it,
// and still refuses a later unit of anyone else that changed pages.
TEST_F(KvtRecoveryRollForward, ALoadsUnitThatChangedPagesIsReplayedThroughItsRecords) {
    auto& t = makeTable(dmtest::peopleTable());
    ASSERT_EQ(writeRecord(0, SQLP_LR_LOAD_START, "LD01"), 0);
    ASSERT_EQ(insert(t, 1, "loaded"), 0);
    ASSERT_EQ(sqlrr_commit(agent(0), nullptr), 0);
    recording().taken();
    EXPECT_EQ(sqlpForwardRecovery(agent(0), 1, "", nullptr, nullptr, nullptr, nullptr, 1), 0);
    EXPECT_EQ(recording().taken(), (Calls{"redo 74 LD01"}));
    // The mark ends with the unit: the next unit of the same agent is its own.
    ASSERT_EQ(insert(t, 2, "inserted"), 0);
    ASSERT_EQ(sqlrr_commit(agent(0), nullptr), 0);
    EXPECT_EQ(sqlpForwardRecovery(agent(0), 1, "", nullptr, nullptr, nullptr, nullptr, 1), SQLP_RFW_NOT_MODELLED);
}

// A database restored for a roll-forward opens at the end of its log: the
// records after the image wait for the roll-forward (restart replays none
// of them), which completes and lets the database out of that state.
TEST_F(KvtRecoveryRollForward, ADatabaseWaitingForItsRollForwardOpensAtTheEndOfItsLog) {
    closeAll();
    // A process that commits a unit and ends without closing the log: a
    // plain open would run restart over the unit.
    ASSERT_EQ(childOverClosedDatabase([](SQLD_DATABASE*) {
                  if (writeRecord(0, SQLP_LR_LOAD_START, "LD01") || sqlrr_commit(agent(0), nullptr)) return 1;
                  return 7;
              }),
              7);
    ASSERT_EQ(sqlpSetDbState(dbFolder_.c_str(), SQLP_DB_STATE_ROLLFORWARD_PENDING), 0);
    recording().taken();
    openAll();
    EXPECT_TRUE(recording().taken().empty()) << "restart replays nothing of a database waiting for its roll-forward";
    int32_t outcome = -1;
    int64_t first = 0, last = 0;
    uint32_t units = 0;
    ASSERT_EQ(sqlpForwardRecovery(agent(0), 1, "", &outcome, &first, &last, &units, 1), 0);
    EXPECT_EQ(recording().taken(), (Calls{"redo 74 LD01"}));
    EXPECT_EQ(units, 1u);
}

TEST_F(KvtRecovery, EachLogFileDoneWithNamesThePoolsItsUnitsChanged) {
    auto& t = makeTable(dmtest::peopleTable());
    ASSERT_EQ(insert(t, 1, "row"), 0);
    ASSERT_EQ(sqlrr_commit(agent(0), nullptr), 0);
    for (int i = 0; i < 40; ++i) ASSERT_EQ(writeRecord(0, SQLP_LR_LOAD_START_COMPENSATION, std::string(3000, 'h')), 0);
    ASSERT_EQ(sqlrr_commit(agent(0), nullptr), 0);
    const std::string history = dbFolder_ + "/KVTTSCHG.HIS";
    const std::string lines = readFile(history);
    ASSERT_GE(lines.size(), 28u) << lines;
    EXPECT_EQ(lines.substr(0, 13), "S0000000.LOG ");
    EXPECT_EQ(lines.substr(27, lines.find('\n') - 27), " " + std::to_string(pool_));
    EXPECT_NE(lines.find("S0000001.LOG "), std::string::npos);
    // Pruning up to a stamp before every line keeps them; one after all drops them.
    ASSERT_EQ(sqlpPruneTsChgHistoryFile(dbFolder_.c_str(), "20000101000000"), 0);
    EXPECT_EQ(readFile(history), lines);
    ASSERT_EQ(sqlpPruneTsChgHistoryFile(dbFolder_.c_str(), "99991231235959"), 0);
    EXPECT_EQ(readFile(history), "");
    EXPECT_EQ(sqlpPruneTsChgHistoryFile(dbFolder_.c_str(), "2026"), SQLP_LOG_RECORD_NOT_VALID);
}

TEST_F(KvtRecovery, WithoutLogretainFilesBeforeTheHeadServeAgain) {
    auto& t = makeTable(dmtest::peopleTable());
    for (int u = 0; u < 12; ++u) {
        ASSERT_EQ(insert(t, u, "unit"), 0);
        for (int i = 0; i < 6; ++i) {
            ASSERT_EQ(writeRecord(0, SQLP_LR_LOAD_START_COMPENSATION, std::string(3000, 'u')), 0);
        }
        ASSERT_EQ(sqlrr_commit(agent(0), nullptr), 0);
    }
    std::set<std::string> files;
    for (const auto& f : std::filesystem::directory_iterator(dbFolder_ + "/log"))
        if (f.path().extension() == ".LOG") files.insert(f.path().filename().string());
    EXPECT_LE(files.size(), 4u) << "log files were made, not reused";
    EXPECT_FALSE(files.count("S0000000.LOG"));
    // A crash now: the restart reads the files as they are, reused ones among them.
    EXPECT_EQ(inLoggedChild([&](SQLD_DATABASE*) { return insert(t, 99, "loser") || sqldFlushTable(&t.tcb); }), 0);
    EXPECT_EQ(people(t).size(), 12u);
}

TEST_F(KvtRecovery, RollForwardNeedsLogretain) {
    EXPECT_EQ(sqlpIsRfwRecoverable(agent(0)), 0);
    EXPECT_EQ(sqlpForwardRecovery(agent(0), 1, "", nullptr, nullptr, nullptr, nullptr, 1), SQLP_RFW_NOT_MODELLED);
}

TEST_F(KvtRecovery, TheObjectsOfABulkInsertRangeLeftOpenAreInErrorAfterRestart) {
    auto& t = makeTable(dmtest::peopleTable());
    auto& other = makeTable(dmtest::peopleTable(), 5);
    ASSERT_EQ(insert(t, 1, "before"), 0);
    ASSERT_EQ(sqlrr_commit(agent(0), nullptr), 0);
    EXPECT_EQ(inLoggedChild([&](SQLD_DATABASE*) {
                  SQLP_TENTRY* e = sqlpGetTransactionEntry(agent(0));
                  if (!e) return 1;
                  e->loadedCount = 1;
                  e->loadedObjects[0].poolId = t.tcb.dataObject.poolId;
                  e->loadedObjects[0].objectId = t.tcb.dataObject.objectId;
                  SQLP_LSN lsn{};
                  return sqlpInitBFI(agent(0), &lsn) || sqlpflog(agent(0), nullptr) ? 2 : 0;
              }),
              0);
    EXPECT_EQ(insert(t, 2, "after"), SQLD_OBJECT_IN_ERROR);
    EXPECT_EQ(insert(other, 2, "elsewhere"), 0);
    ASSERT_EQ(sqlrr_commit(agent(0), nullptr), 0);
}

TEST_F(KvtRecovery, ARestoreInstallsASoundLogControlAndRefusesADamagedOne) {
    std::vector<uint8_t> header(12288);
    ASSERT_EQ(sqlpblfh(agent(0), 0, header.data()), 0);
    EXPECT_EQ(sqlprlfh(dbFolder_.c_str(), "", header.data(), nullptr, nullptr, 0, 0), SQLP_LOG_RECORD_NOT_VALID)
        << "the database is open";
    closeAll();
    std::vector<uint8_t> damaged = header;
    damaged[100] ^= 0x20;
    EXPECT_EQ(sqlprlfh(dbFolder_.c_str(), "", damaged.data(), nullptr, nullptr, 0, 0), SQLP_LOG_DAMAGED);
    std::vector<uint8_t> fields(12288);
    ASSERT_EQ(sqlprlfh(dbFolder_.c_str(), "", header.data(), fields.data(), nullptr, 0, 0), 0);
    EXPECT_EQ(fields, header);
    openAll();
}

TEST_F(KvtRecoveryRollForward, ReplaysQuiesceBackupAndArchiveRecordsThroughTheirHooks) {
    ASSERT_EQ(writeRecord(0, SQLP_LR_QUIESCE, std::string(20, 'q')), 0);
    ASSERT_EQ(sqlrr_commit(agent(0), nullptr), 0);
    for (const auto& [kind, body] : {std::pair<uint32_t, std::string>{SQLP_LR_BACKUP, std::string(28, 'b')},
                                     {SQLP_LR_ARCHIVE, std::string(26, 'a')}}) {
        SQLP_LR_PART part{0, 0, uint32_t(body.size()), body.data()};
        ASSERT_EQ(sqlpWriteLRSingularTran(agent(0), 0, 0, kind, 1, uint32_t(body.size()), &part, nullptr), 0);
    }
    recording().taken();
    int32_t outcome = -1;
    int64_t first = 0, last = 0;
    uint32_t units = 0;
    ASSERT_EQ(sqlpForwardRecovery(agent(0), 1, "", &outcome, &first, &last, &units, 1), 0);
    EXPECT_EQ(recording().taken(), (Calls{"redo 80 " + std::string(20, 'q'), "redo 79 " + std::string(28, 'b'),
                                          "redo 105 " + std::string(26, 'a')}));
    EXPECT_EQ(units, 3u);
    // The table-space form: the pools must exist; only to the end of the logs.
    const uint16_t pools[] = {uint16_t(pool_), 999};
    SQLB_POOL_ID_LIST list{1, pools};
    ASSERT_EQ(sqlpForwardRecoveryTblSpace(agent(0), 1, -1, "", &outcome, &first, &last, &units, &list, 1), 0);
    EXPECT_EQ(recording().taken().size(), 3u);
    list.count = 2;
    EXPECT_EQ(sqlpForwardRecoveryTblSpace(agent(0), 1, -1, "", &outcome, &first, &last, &units, &list, 1),
              SQLB_POOL_NOT_FOUND);
    list.count = 1;
    EXPECT_EQ(sqlpForwardRecoveryTblSpace(agent(0), 1, 1234567, "", &outcome, &first, &last, &units, &list, 1),
              SQLP_RFW_NOT_MODELLED);
}

// The coordinator on this instance of one partition: the same replay for
// node 0, a request naming another node refused in the sqlca.
TEST_F(KvtRecoveryRollForward, TheCoordinatorRunsTheRollForwardOfNodeZero) {
    ASSERT_EQ(writeRecord(0, SQLP_LR_QUIESCE, std::string(20, 'q')), 0);
    ASSERT_EQ(sqlrr_commit(agent(0), nullptr), 0);
    recording().taken();
    uint8_t nodes[125] = {0x01};
    int32_t replies = 0;
    uint16_t info[8] = {0xFFFF};
    sqlca ca{};
    const uint16_t pools[] = {uint16_t(pool_)};
    SQLB_POOL_ID_LIST list{1, pools};
    auto run = [&](uint16_t action, uint16_t tableSpaces) {
        return sqlprfwr(agent(0), action, 6, tableSpaces, 0, -1, "", 0, nullptr, 0, &list, 0, 1, nodes, nullptr, nullptr,
                        nullptr, nullptr, &replies, info, 0, &ca);
    };
    for (const uint16_t tableSpaces : {0, 1}) {
        ASSERT_EQ(run(3, tableSpaces), 0);
        EXPECT_EQ(recording().taken(), (Calls{"redo 80 " + std::string(20, 'q')}));
        EXPECT_EQ(replies, 1);
        EXPECT_EQ(info[0], 0);
    }
    EXPECT_EQ(run(2, 0), 0) << "a stop replays nothing";
    EXPECT_TRUE(recording().taken().empty());
    nodes[1] = 0x04;  // node 10
    EXPECT_EQ(run(1, 0), SQLP_RFW_NOT_MODELLED);
    EXPECT_NE(ca.sqlcode, 0);
    EXPECT_TRUE(recording().taken().empty());
}

}  // namespace
