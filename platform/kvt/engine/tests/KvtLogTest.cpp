// The log: the LSN rule, the next position read while the writer moves it,
// records read back from the files, group commit on many threads, log
// files, torn and damaged pages, failed writes and syncs.
#include <atomic>
#include <thread>

#include "LogScanSupport.h"
#include "LogTestSupport.h"
#include "crc32c.h"
#include "logpages.h"

namespace {

using namespace logtest;
using Calls = std::vector<std::string>;

uint64_t value(const SQLP_LSN& l) { return kvt::log::lsnValue(l); }

TEST(KvtLogLsn, APositionsLsnCountsThePageHeadersAndTrailersBeforeIt) {
    const struct {
        uint64_t position, lsn;
    } cases[] = {{0, 12}, {1, 13}, {4079, 4079 + 12}, {4080, 4080 + 16 + 12}, {4081, 4081 + 16 + 12},
                 {8160, 8160 + 32 + 12}, {1000000, 1000000 + 16 * (1000000 / 4080) + 12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(kvtLogLsnOfPosition(c.position), c.lsn);
        EXPECT_EQ(kvtLogPositionOfLsn(c.lsn), c.position);
        SQLP_LSN zero{}, out{};
        ASSERT_EQ(sqlpalsn(&out, &zero, c.position), 0);
        EXPECT_EQ(value(out), c.lsn);
        SQLP_LSN back{};
        ASSERT_EQ(sqlpdlsn(&back, &out, c.position), 0);
        EXPECT_EQ(value(back), 12u);
    }
    // Adding from an LSN steps over the page boundaries in between.
    SQLP_LSN from = kvt::log::toLsn(4000 + 12), out{};
    ASSERT_EQ(sqlpalsn(&out, &from, 100), 0);
    EXPECT_EQ(value(out), 4100 + 16 + 12u);
    for (uint64_t p = 0; p < 3 * 4080; p += 7) ASSERT_EQ(kvtLogPositionOfLsn(kvtLogLsnOfPosition(p)), p);
}

// The reader's rule at a page that fails its checks, over pages built in
// memory: the end of the log when only pages of its own flush follow it, a
// later flush's page after it damage; pages without the flush mark (an
// older writer's) damage only when the next page is sound.
TEST(KvtLogReader, APageThatFailsEndsTheLogOnlyWithinTheLastFlush) {
    using kvt::log::kPage;
    // Each page: 'S' sound and the first of its flush, 'F' sound and of the
    // flush of the last 'S' before it, 'O' sound without the mark, '-' broken.
    const struct {
        const char* pages;
        bool damaged;
        uint64_t end, staleTo;
    } cases[] = {
        {"SS-", false, 2, 0},  {"S-FF", false, 1, 4}, {"S--F", false, 1, 4}, {"S-S", true, 1, 0},
        {"SF-S", true, 2, 0},  {"O-O", true, 1, 0},   {"O--O", false, 1, 0}, {"S-", false, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pages);
        const size_t count = std::strlen(c.pages);
        std::vector<uint8_t> pages(count * kPage, 0);
        size_t flushStart = 0;
        for (size_t i = 0; i < count; ++i) {
            uint8_t* page = pages.data() + i * kPage;
            if (c.pages[i] == 'S') flushStart = i;
            if (c.pages[i] == '-') continue;
            kvt::log::sealPage(page, i, 0, kvt::log::kNoRecord);
            if (c.pages[i] == 'F') kvt::log::stampFlush(page, uint16_t(i - flushStart));
            if (c.pages[i] == 'O') {  // an older writer's page: no mark, its CRC over that
                std::memset(page + 6, 0, 2);
                const uint32_t crc = kvt::storage::crc32c(0, page, kPage - 4);
                std::memcpy(page + kPage - 4, &crc, 4);
            }
        }
        const kvt::log::ScanResult r = kvt::log::scanRecords(
            0, 0,
            [&](uint64_t n, uint8_t* page) {
                if (n >= count) return false;
                std::memcpy(page, pages.data() + n * kPage, kPage);
                return true;
            },
            [](const kvt::log::Record&) { return true; });
        EXPECT_EQ(r.damaged, c.damaged) << r.why;
        if (c.damaged) continue;
        EXPECT_EQ(r.end, c.end * kvt::log::kPageData);
        EXPECT_EQ(r.staleTo, c.staleTo);
    }
}

class KvtLogWriter : public LogTest {
protected:
    // The log's pages as the reader takes them from the files.
    kvt::log::ScanResult scan(std::vector<kvt::log::Record>* records, uint64_t knownEnd = 0) {
        return logtest::scanLog(dbFolder_, records, knownEnd);
    }
    void damagePage(uint64_t page, size_t offset = 100) {
        std::fstream f(dbFolder_ + "/log/S0000000.LOG", std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(std::streamoff(page * 4096 + offset));
        f.put('\x5A');
    }
};

TEST_F(KvtLogWriter, RecordsComeBackInOrderAcrossPagesAndFlushes) {
    std::vector<std::string> bodies;
    for (int i = 0; i < 60; ++i) {
        bodies.push_back(std::string(size_t(i * 97 % 3000 + 1), char('a' + i % 26)));
        SQLP_LSN lsn{};
        ASSERT_EQ(writeRecord(0, SQLP_LR_LOAD_START_COMPENSATION, bodies.back(), &lsn), 0);
        if (i % 7 == 0) {
            ASSERT_EQ(sqlpflog(agent(0), &lsn), 0);
        }
    }
    ASSERT_EQ(sqlpflog(agent(0), nullptr), 0);
    std::vector<kvt::log::Record> records;
    const kvt::log::ScanResult r = scan(&records);
    ASSERT_FALSE(r.damaged) << r.why;
    ASSERT_EQ(records.size(), bodies.size());
    uint64_t previous = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].header.kind, SQLP_LR_LOAD_START_COMPENSATION);
        EXPECT_EQ(std::string(records[i].body.begin(), records[i].body.end()), bodies[i]);
        EXPECT_EQ(records[i].header.previous, previous) << "the unit's chain";
        previous = kvtLogLsnOfPosition(records[i].position);
    }
    char name[13];
    ASSERT_EQ(sqlp_get_log_filepath_for_lsn(agent(0), 1, name), 0);
    EXPECT_STREQ(name, "S0000000.LOG");
    // The next file is made ahead.
    EXPECT_TRUE(std::filesystem::exists(dbFolder_ + "/log/S0000001.LOG"));
    EXPECT_EQ(sqlrr_rollback(agent(0), nullptr), 0);
}

TEST_F(KvtLogWriter, TheNextPositionIsNeverReadHalfWhileTheWriterMovesIt) {
    std::atomic<bool> done{false};
    std::vector<std::thread> readers;
    std::atomic<int> bad{0};
    for (int r = 0; r < 3; ++r)
        readers.emplace_back([&] {
            uint64_t last = 0;
            while (!done) {
                const uint64_t p = kvtLogNextPosition(dm_);
                const uint64_t lsn = kvtLogLsnOfPosition(p);
                // Whole: in order, and an LSN inside a page's records.
                if (p < last || lsn % 4096 < 12 || lsn % 4096 > 4092) ++bad;
                last = p;
            }
        });
    const std::string body(300, 'p');
    for (int i = 0; i < 3000; ++i) ASSERT_EQ(writeRecord(0, SQLP_LR_LOAD_START_COMPENSATION, body), 0);
    done = true;
    for (auto& t : readers) t.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_GE(kvtLogNextPosition(dm_), 3000u * 320);
    EXPECT_EQ(sqlrr_rollback(agent(0), nullptr), 0);
}

TEST_F(KvtLogWriter, CommitsOfEightThreadsShareTheirSyncs) {
    auto& t = makeTable(dmtest::peopleTable());
    std::vector<dmtest::RowTable*> tables{&t};
    for (int i = 1; i < 8; ++i) tables.push_back(&makeTable(dmtest::peopleTable(), int16_t(20 + i)));
    for (int a = 1; a <= 8; ++a) ASSERT_EQ(sqldInitAgent(agent(a), dm_), 0);
    std::vector<std::thread> threads;
    for (int a = 1; a <= 8; ++a)
        threads.emplace_back([&, a] {
            for (int u = 0; u < 25; ++u) {
                EXPECT_EQ(writeRecord(a, SQLP_LR_LOAD_LOC, "unit"), 0);
                EXPECT_EQ(insert(*tables[size_t(a - 1)], u, "r", a), 0);
                EXPECT_EQ(sqlrr_commit(agent(a), nullptr), 0);
            }
        });
    for (auto& th : threads) th.join();
    for (int a = 1; a <= 8; ++a) sqldTermAgent(agent(a));
    EXPECT_EQ(inLoggedChild([](SQLD_DATABASE*) { return 0; }), 0);
    for (auto* table : tables) EXPECT_EQ(people(*table).size(), 25u);
    std::vector<kvt::log::Record> records;
    ASSERT_FALSE(scan(&records).damaged);
    size_t commits = 0;
    for (const auto& r : records) commits += r.header.kind == SQLP_LR_COMMIT;
    EXPECT_EQ(commits, 200u);
}

TEST_F(KvtLogWriter, ATornLastPageEndsTheLogAndItsUnitsAreLosers) {
    auto& t = makeTable(dmtest::peopleTable());
    ASSERT_EQ(insert(t, 1, "durable"), 0);
    ASSERT_EQ(sqlrr_commit(agent(0), nullptr), 0);
    recording().taken();
    // The child's last flushed page is torn after its flush.
    EXPECT_EQ(inLoggedChild([&](SQLD_DATABASE* d) {
                  if (writeRecord(0, SQLP_LR_LOAD_LOC, "torn") || sqlpflog(agent(0), nullptr)) return 1;
                  damagePage(kvtLogNextPosition(d) / 4080 - 1, 30);
                  return 0;
              }),
              0);
    EXPECT_EQ(recording().taken(), Calls{}) << "a record of the torn page was read";
    EXPECT_EQ(people(t), (Calls{"1:durable"}));
    ASSERT_EQ(insert(t, 2, "after"), 0);
    ASSERT_EQ(sqlrr_commit(agent(0), nullptr), 0);
    restartAll();
    EXPECT_EQ(people(t), (Calls{"1:durable", "2:after"}));
}

TEST_F(KvtLogWriter, ADamagedPageBeforeTheEndStopsRestartWithAnEntry) {
    const int before = diagEntries();
    // The child's unit fills pages past the log's head in one flush, and a
    // later flush follows; a page in the middle of the first is damaged.
    EXPECT_EQ(inLoggedChild(
                  [&](SQLD_DATABASE* d) {
                      const uint64_t head = kvtLogNextPosition(d) / 4080;
                      for (int i = 0; i < 40; ++i)
                          if (writeRecord(0, SQLP_LR_LOAD_START_COMPENSATION, std::string(900, 'd'))) return 1;
                      if (sqlpflog(agent(0), nullptr)) return 2;
                      if (writeRecord(0, SQLP_LR_LOAD_START_COMPENSATION, "later") || sqlpflog(agent(0), nullptr))
                          return 3;
                      damagePage(head + 2);
                      return 0;
                  },
                  SQLP_LOG_DAMAGED),
              0);
    EXPECT_GT(diagEntries(), before);
    EXPECT_NE(diagLog().find("fails its checks before the end of the log"), std::string::npos);
}

// A crash during the last flush can leave any of its pages unwritten: a
// page of it that fails its checks ends the log there, whatever of that
// flush landed after it, and those pages are wiped before the writer goes
// on, so that no later scan takes them for its own.
TEST_F(KvtLogWriter, AFlushTornAtTheEndEndsTheLogThoughItsLaterPagesLanded) {
    auto& t = makeTable(dmtest::peopleTable());
    ASSERT_EQ(insert(t, 1, "durable"), 0);
    ASSERT_EQ(sqlrr_commit(agent(0), nullptr), 0);
    for (const uint64_t torn : {0, 1, 4}) {
        SCOPED_TRACE(torn);
        recording().taken();
        const uint64_t first = kvtLogNextPosition(dm_) / 4080;
        EXPECT_EQ(inLoggedChild([&](SQLD_DATABASE* d) {
                      if (kvtLogNextPosition(d) != first * 4080) return 4;
                      for (int i = 0; i < 40; ++i)
                          if (writeRecord(0, SQLP_LR_LOAD_LOC, std::string(900, 't'))) return 1;
                      if (sqlrr_commit(agent(0), nullptr)) return 2;
                      if (kvtLogNextPosition(d) / 4080 < first + 8) return 3;  // one flush of many pages
                      damagePage(first + torn, 40);
                      return 0;
                  }),
                  0);
        // The unit never committed: what of it came before the torn page is undone.
        for (const std::string& call : recording().taken()) EXPECT_EQ(call, "undo 107 tttt");
        ASSERT_EQ(insert(t, int32_t(2 + torn), "after"), 0);
        ASSERT_EQ(sqlrr_commit(agent(0), nullptr), 0);
        std::vector<kvt::log::Record> records;
        const kvt::log::ScanResult r = scan(&records);
        ASSERT_FALSE(r.damaged) << r.why;
        for (const auto& record : records) {
            if (record.body.size() != 900) continue;
            EXPECT_LT(record.position, (first + torn) * 4080) << "a record past the torn page";
        }
    }
    restartAll();
    EXPECT_EQ(people(t), (Calls{"1:durable", "2:after", "3:after", "6:after"}));
}

// A sync of the log that fails fails the flush and every later record:
// what it wrote may be lost. The unit never committed.
TEST_F(KvtLogWriter, AFailedSyncOfTheLogFailsEveryLaterRecord) {
    ASSERT_EQ(sqlpWriteLRSingularTran(agent(0), 0, 2, SQLP_LR_BACKUP, 0, 0, nullptr, nullptr), 0);
    ASSERT_EQ(writeRecord(0, SQLP_LR_LOAD_LOC, "abcd"), 0);
    ASSERT_EQ(kvtFaultSet("fsync:1"), 0);
    EXPECT_EQ(sqlpflog(agent(0), nullptr), SQLO_NOT_OPENABLE);
    kvtFaultReset();
    EXPECT_EQ(writeRecord(0, SQLP_LR_LOAD_LOC, "efgh"), SQLO_NOT_OPENABLE);
    EXPECT_EQ(sqlrr_commit(agent(0), nullptr), SQLO_NOT_OPENABLE);
    EXPECT_EQ(kvtLogClose(dm_), SQLO_NOT_OPENABLE);
    logOpen_ = false;
    recording().taken();
    restartAll();
    EXPECT_EQ(recording().taken(), (Calls{"undo 107 abcd"}));
}

// A journal's sync that fails fails the commit, and every later one: the unit can only be rolled back.
TEST_F(KvtLogWriter, AFailedSyncOfTheJournalFailsTheCommit) {
    auto& t = makeTable(dmtest::peopleTable());
    ASSERT_EQ(insert(t, 1, "never committed"), 0);
    ASSERT_EQ(kvtFaultSet("fsync:1"), 0);
    EXPECT_EQ(sqlrr_commit(agent(0), nullptr), SQLO_NOT_OPENABLE);
    kvtFaultReset();
    EXPECT_EQ(sqlrr_commit(agent(0), nullptr), SQLO_NOT_OPENABLE);
    EXPECT_EQ(sqlrr_rollback(agent(0), nullptr), 0);
    EXPECT_TRUE(people(t).empty());
    restartAll();
    EXPECT_TRUE(people(t).empty());
}

TEST_F(KvtLogWriter, AFailedWriteOfTheLogFailsTheCommit) {
    auto& t = makeTable(dmtest::peopleTable());
    ASSERT_EQ(insert(t, 1, "never committed"), 0);
    ASSERT_EQ(sqlbFlushObject(&t.tcb.dataObject, SQLB_FLUSH_WRITE, db_), 0);
    ASSERT_EQ(kvtFaultSet("write:1:eio"), 0);
    EXPECT_EQ(sqlrr_commit(agent(0), nullptr), SQLO_NOT_OPENABLE);
    kvtFaultReset();
    EXPECT_NE(kvtLogClose(dm_), 0);
    logOpen_ = false;
    restartAll();
    EXPECT_TRUE(people(t).empty());
}

TEST_F(KvtLogWriter, RecordsOfUnknownKindsAndOursAreRefused) {
    EXPECT_EQ(writeRecord(0, 73, "x"), SQLP_LOG_RECORD_NOT_VALID);
    EXPECT_EQ(writeRecord(0, SQLP_LR_COMMIT, "x"), SQLP_LOG_RECORD_NOT_VALID);
    SQLP_LR_PART part{0, 0, 2, "ab"};
    EXPECT_EQ(sqlpWriteLR(agent(0), 1, 0, SQLP_LR_LOAD_LOC, 2, 4, &part, 0, nullptr), SQLP_LOG_RECORD_NOT_VALID);
    EXPECT_EQ(sqlpIsRfwRecoverable(agent(0)), 0);
    EXPECT_EQ(sqlpRecMode(agent(0)), SQLP_REC_MODE_NORMAL);
    EXPECT_EQ(kvtRestartDatabase(dm_, SQLP_REC_MODE_ROLLFORWARD), SQLP_RFW_NOT_MODELLED);
}

TEST_F(KvtLogWriter, TheControlForABackupIsTheLogsAsItStands) {
    ASSERT_EQ(writeRecord(0, SQLP_LR_LOAD_LOC, "bk01"), 0);
    std::vector<uint8_t> header(12288);
    ASSERT_EQ(sqlpblfh(agent(0), SQLP_LFH_LOGRETAIN, header.data()), 0);
    kvt::log::Control c;
    ASSERT_TRUE(kvt::log::decodeControl(header.data(), &c));
    EXPECT_TRUE(c.flags & SQLP_LFH_LOGRETAIN);
    EXPECT_FALSE(c.flags & SQLP_LFH_CONSISTENT) << "the database is in use";
    EXPECT_EQ(c.nextPosition, kvtLogNextPosition(dm_));
    SQLP_LSN head{};
    ASSERT_EQ(sqlpGetHeadLSN(agent(0), &head), 0);
    EXPECT_EQ(value(head), kvtLogLsnOfPosition(c.headPosition));
    // The state word, open and closed; the open database's folder named
    // with or without a closing separator, as the utilities write it.
    for (const auto& [folder, state] : {std::pair{dbFolder_ + "/", 2u}, {dbFolder_, 4u}}) {
        SCOPED_TRACE(folder);
        ASSERT_EQ(sqlpSetDbState(folder.c_str(), state), 0);
        // The online form: the offline one reads the agent's database, which
        // the tests' agent identities have not.
        ASSERT_EQ(sqlpblfh(agent(0), SQLP_LFH_LOGRETAIN, header.data()), 0);
        ASSERT_TRUE(kvt::log::decodeControl(header.data(), &c));
        EXPECT_EQ(c.backupPending, state) << "the open log holds the state it writes";
    }
    EXPECT_EQ(sqlrr_rollback(agent(0), nullptr), 0);
    closeAll();
    ASSERT_EQ(sqlpSetDbState(dbFolder_.c_str(), 2), 0);
    const std::string bytes = readFile(dbFolder_ + "/log/SQLOGCTL.LFH");
    ASSERT_TRUE(kvt::log::readControl(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &c));
    EXPECT_EQ(c.backupPending, 2u);
    openAll();
}

TEST_F(KvtLogWriter, TheAsynchronousReaderGivesTheRecordsBetweenTwoLsns) {
    SQLP_LSN first{}, last{};
    for (int i = 0; i < 150; ++i) {
        SQLP_LSN lsn{};
        ASSERT_EQ(writeRecord(0, SQLP_LR_LOAD_START_COMPENSATION, std::to_string(i) + std::string(size_t(i * 13), 'r'),
                              &lsn),
                  0);
        if (i == 10) first = lsn;
        if (i == 140) last = lsn;
    }
    ASSERT_EQ(sqlpALR_SetupAsyncCB(agent(0), 2049, &first, &last), 0);
    ASSERT_EQ(sqlpALR_AllocBuffers(agent(0)), 0);
    ASSERT_EQ(sqlpALR_LoadReadBuffer(agent(0)), 0);
    std::vector<uint8_t> record(16);
    int next = 10, loads = 1;
    for (SQLP_LSN at{}; sqlpALR_CurrentLSN(agent(0), &at) == 0 && value(at) < value(last);) {
        uint32_t length = uint32_t(record.size());
        SQLP_LSN lsn{};
        const int rc = sqlpALR_ReadLogRecs(agent(0), record.data(), &length, &lsn);
        if (rc == SQLP_ALR_BUFFER_EMPTY) {
            ASSERT_EQ(sqlpALR_LoadReadBuffer(agent(0)), 0);
            ++loads;
            continue;
        }
        if (rc == SQLP_ALR_RECORD_TOO_LONG) {
            record.resize(length);
            continue;
        }
        ASSERT_EQ(rc, 0);
        ASSERT_EQ(value(lsn), value(at));
        const std::string body(record.begin() + 20, record.begin() + length);
        EXPECT_EQ(body, std::to_string(next) + std::string(size_t(next * 13), 'r'));
        ++next;
    }
    EXPECT_EQ(next, 140);
    EXPECT_EQ(loads, 3);
    EXPECT_EQ(sqlpALR_DeallocBuffers(agent(0)), 0);
    EXPECT_EQ(sqlrr_rollback(agent(0), nullptr), 0);
}

TEST_F(KvtLogWriter, ABadPoolIsMarkedRollForwardPendingAndRecordedOnce) {
    SQLD_RECOV_INFO info;
    ASSERT_EQ(sqldInitRecovInfo(&info), 0);
    ASSERT_EQ(sqldRecordRecovInfo(agent(0), &info, 7, SQLD_RECOV_KIND_STATE, int32_t(0x80020033)), 0);
    ASSERT_EQ(sqldHandleBadPool(agent(0), pool_, -30, &info), 0);
    ASSERT_EQ(sqldRecordRecovInfo(agent(0), &info, pool_, SQLD_RECOV_KIND_STATE, 0), 0);
    ASSERT_EQ(info.count, 2u);
    EXPECT_EQ(info.pools[1].poolId, pool_);
    EXPECT_EQ(info.pools[1].kind, SQLD_RECOV_KIND_BAD);
    EXPECT_EQ(info.pools[1].result, -30);
    SQLB_POOL_INFO p{};
    ASSERT_EQ(sqlbQryPool(db_, pool_, &p), 0);
    EXPECT_TRUE(p.state & SQLB_POOL_ROLLFORWARD_PENDING);
}

}  // namespace
