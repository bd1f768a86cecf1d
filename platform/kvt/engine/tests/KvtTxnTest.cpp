// The units of work over the data manager: the commit and rollback drivers
// and the order of their calls, pending entries, savepoint 2, the
// before-image journal and the ownership of changed tables.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "LogTestSupport.h"
#include "journalformat.h"

namespace {

using namespace logtest;
using Calls = std::vector<std::string>;

class KvtTxnDrivers : public LogTest {};

TEST_F(KvtTxnDrivers, CommitCallsTheCallbackThenThePendingEntriesInQueueOrder) {
    auto& t = makeTable(dmtest::peopleTable());
    ASSERT_EQ(insert(t, 1, "ada"), 0);
    ASSERT_EQ(queue(0, 15, "first"), 0);
    ASSERT_EQ(queue(0, 26, "second"), 0);
    ASSERT_EQ(queue(0, 32, "third"), 0);
    recording().taken();
    uint32_t flags = 0;
    ASSERT_EQ(sqlrr_commit(agent(0), &flags), 0);
    EXPECT_EQ(recording().taken(), (Calls{"commit callback", "pending 15 first mode 0", "pending 26 second mode 0",
                                          "pending 32 third mode 0", "end 1"}));
    EXPECT_TRUE(flags & SQLP_UC_COMMIT_DONE);
    EXPECT_TRUE(journals().empty());
    // Committed means durable: a restart that finds the log closed badly keeps the row.
    EXPECT_EQ(inLoggedChild([](SQLD_DATABASE*) { return 0; }), 0);
    EXPECT_EQ(people(t), (Calls{"1:ada"}));
    EXPECT_TRUE(recording().taken().empty()) << "pending entries ran again at restart";
}

TEST_F(KvtTxnDrivers, RollbackUndoesRecordsNewestFirstThenPagesAndDropsThePendingList) {
    auto& t = makeTable(dmtest::peopleTable());
    ASSERT_EQ(insert(t, 1, "kept"), 0);
    ASSERT_EQ(sqlrr_commit(agent(0), nullptr), 0);
    uint32_t rid = 0;
    ASSERT_EQ(writeRecord(0, SQLP_LR_LOAD_START, "LD01"), 0);
    ASSERT_EQ(writeRecord(0, SQLP_LR_LOAD_LOC, "ab12"), 0);
    for (int i = 2; i < 300; ++i) ASSERT_EQ(insert(t, i, "gone", 0, &rid), 0);
    ASSERT_EQ(updateName(t, dmtest::DmTest::scanAll(t).front().first, "changed"), 0);
    ASSERT_EQ(queue(0, 15, "never"), 0);
    EXPECT_EQ(journals().size(), 1u);
    recording().taken();
    uint32_t flags = 0;
    ASSERT_EQ(sqlrr_rollback(agent(0), &flags), 0);
    EXPECT_EQ(recording().taken(), (Calls{"undo 107 ab12", "undo 74 LD01", "rollback callback", "end 0"}));
    EXPECT_TRUE(flags & SQLP_UC_ROLLBACK_DONE);
    EXPECT_EQ(people(t), (Calls{"1:kept"}));
    EXPECT_TRUE(journals().empty());
    // The table takes rows again where the rollback left it, and a restart agrees.
    ASSERT_EQ(insert(t, 2, "after"), 0);
    ASSERT_EQ(sqlrr_commit(agent(0), nullptr), 0);
    recording().taken();
    restartAll();
    EXPECT_EQ(people(t), (Calls{"1:kept", "2:after"}));
    EXPECT_TRUE(recording().taken().empty());
}

TEST_F(KvtTxnDrivers, ACommitCallbackThatFailsIsLoggedAndTheUnitStillCommits) {
    auto& t = makeTable(dmtest::peopleTable());
    recording().commitAnswer = -1;
    ASSERT_EQ(insert(t, 7, "x"), 0);
    const int before = diagEntries();
    uint32_t flags = 0;
    ASSERT_EQ(sqlrr_commit(agent(0), &flags), 0);
    EXPECT_TRUE(flags & SQLP_UC_COMMIT_DONE);
    EXPECT_EQ(diagEntries(), before + 1);
    restartAll();
    EXPECT_EQ(people(t), (Calls{"7:x"}));
}

TEST_F(KvtTxnDrivers, AnUndoThatFailsMarksTheDatabaseBadUntilARestartSucceeds) {
    auto& t = makeTable(dmtest::peopleTable());
    ASSERT_EQ(writeRecord(0, SQLP_LR_LOAD_LOC, "zz99"), 0);
    ASSERT_EQ(insert(t, 1, "loser"), 0);
    recording().undoAnswer = -3;
    uint32_t flags = 0;
    EXPECT_EQ(sqlrr_rollback(agent(0), &flags), SQLP_DATABASE_BAD);
    EXPECT_FALSE(flags & SQLP_UC_ROLLBACK_DONE);
    EXPECT_EQ(kvtLogDatabaseBad(dm_), 1);
    EXPECT_EQ(insert(t, 2, "refused"), SQLP_DATABASE_BAD);
    EXPECT_EQ(sqlrr_commit(agent(0), nullptr), SQLP_DATABASE_BAD);
    // The restart undoes the unit once its undo can run.
    recording().undoAnswer = 0;
    recording().taken();
    restartAll();
    EXPECT_EQ(kvtLogDatabaseBad(dm_), 0);
    EXPECT_EQ(recording().taken(), (Calls{"undo 107 zz99"}));
    EXPECT_TRUE(people(t).empty());
    EXPECT_EQ(insert(t, 3, "again"), 0);
    EXPECT_EQ(sqlrr_commit(agent(0), nullptr), 0);
}

class KvtTxnSavepoint : public LogTest {};

TEST_F(KvtTxnSavepoint, RollbackUndoesOnlyWhatFollowedTheRequest) {
    auto& t = makeTable(dmtest::peopleTable());
    recording().file = scratch_.file("hooks.txt");
    // In a child that ends without closing, so that the restart reads its unit.
    EXPECT_EQ(inLoggedChild([&](SQLD_DATABASE*) {
                  uint32_t a = 0;
                  if (insert(t, 1, "before", 0, &a) || writeRecord(0, SQLP_LR_LOAD_START, "LD02") ||
                      queue(0, 15, "kept") || sqlpSpReq(agent(0), 2))
                      return 1;
                  if (insert(t, 2, "inside") || updateName(t, a, "changed inside")) return 2;
                  for (int i = 3; i < 200; ++i)
                      if (insert(t, i, "inside")) return 3;
                  if (writeRecord(0, SQLP_LR_LOAD_LOC, "in01") || queue(0, 26, "dropped")) return 4;
                  recording().note("savepoint rollback");
                  if (sqlpSpRb(agent(0), 2)) return 5;
                  if (people(t) != Calls{"1:before"}) return 6;
                  if (sqlpSpEnd(agent(0), 2, 0) || insert(t, 9, "after")) return 7;
                  return sqlrr_commit(agent(0), nullptr) ? 8 : 0;
              }),
              0);
    // The restart redoes the committed unit's load start, and not the record the savepoint undid.
    EXPECT_EQ(recording().fromFile(), (Calls{"savepoint rollback", "undo 107 in01", "commit callback",
                                             "pending 15 kept mode 0", "end 1", "redo 74 LD02"}));
    EXPECT_EQ(people(t), (Calls{"1:before", "9:after"}));
}

TEST_F(KvtTxnSavepoint, OnlyKindTwoIsTakenAndAnEndNeedsARequest) {
    EXPECT_EQ(sqlpSpReq(agent(0), 1), SQLP_SAVEPOINT_NOT_VALID);
    EXPECT_EQ(sqlpSpEnd(agent(0), 2, 0), SQLP_SAVEPOINT_NOT_VALID);
    EXPECT_EQ(sqlpSpRb(agent(0), 2), SQLP_SAVEPOINT_NOT_VALID);
    ASSERT_EQ(sqlpSpReq(agent(0), 2), 0);
    EXPECT_EQ(sqlpSpEnd(agent(0), 2, 0), 0);
    EXPECT_EQ(sqlpSpEnd(agent(0), 2, 0), SQLP_SAVEPOINT_NOT_VALID);
    EXPECT_EQ(sqlrr_rollback(agent(0), nullptr), 0);
}

// A buffer pool of a few frames: a unit's pages are written back before it ends.
class KvtJournal : public LogTest {
protected:
    int bufferPoolFrames() override { return 8; }
};

TEST_F(KvtJournal, PagesWrittenBeforeTheEndComeBackFromTheirImages) {
    auto& t = makeTable(dmtest::peopleTable());
    for (int i = 0; i < 40; ++i) ASSERT_EQ(insert(t, i, "committed"), 0);
    ASSERT_EQ(sqlrr_commit(agent(0), nullptr), 0);
    for (int i = 40; i < 3000; ++i) ASSERT_EQ(insert(t, i, "a row of the unit that is rolled back"), 0);
    for (const auto& [rid, p] : scanAll(t))
        if (p.id % 3 == 0) {
            ASSERT_EQ(sqldDeleteRow(agent(0), &t.tcb, rid), 0);
        }
    SQLB_STORAGE_STATS stats{};
    ASSERT_EQ(kvtStorageGetStats(db_, &stats), 0);
    EXPECT_GT(stats.evictions, 0u) << "the unit's pages never left the cache";
    const std::vector<std::string> names = journals();
    ASSERT_EQ(names.size(), 1u);
    struct stat st {};
    ASSERT_EQ(::stat((dbFolder_ + "/jrnl/" + names[0]).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(sqlrr_rollback(agent(0), nullptr), 0);
    std::vector<std::string> want;
    for (int i = 0; i < 40; ++i) want.push_back(std::to_string(i) + ":committed");
    std::sort(want.begin(), want.end());
    EXPECT_EQ(people(t), want);
    restartAll();
    EXPECT_EQ(people(t), want);
}

TEST_F(KvtJournal, AWriterOfATableWaitsForTheUnitThatChangedItToEnd) {
    auto& t = makeTable(dmtest::peopleTable());
    ASSERT_EQ(sqldInitAgent(agent(1), dm_), 0);
    ASSERT_EQ(insert(t, 1, "first unit"), 0);
    std::atomic<bool> committed{false}, inserted{false};
    std::thread second([&] {
        EXPECT_EQ(insert(t, 2, "second unit", 1), 0);
        EXPECT_TRUE(committed.load()) << "the second unit changed the table while the first owned it";
        inserted = true;
        EXPECT_EQ(sqlrr_rollback(agent(1), nullptr), 0);
    });
    for (int i = 0; i < 20 && !inserted; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(inserted.load());
    committed = true;
    ASSERT_EQ(sqlrr_commit(agent(0), nullptr), 0);
    second.join();
    // The second unit's rollback put back its own pages only.
    EXPECT_EQ(people(t), (Calls{"1:first unit"}));
    sqldTermAgent(agent(1));
}

TEST_F(KvtJournal, UnitsOfFourThreadsOnTheirOwnTablesCommitTogether) {
    std::vector<dmtest::RowTable*> tables;
    for (int i = 0; i < 4; ++i) tables.push_back(&makeTable(dmtest::peopleTable(), int16_t(10 + i)));
    for (int a = 1; a <= 4; ++a) ASSERT_EQ(sqldInitAgent(agent(a), dm_), 0);
    std::vector<std::thread> threads;
    for (int a = 1; a <= 4; ++a)
        threads.emplace_back([&, a] {
            for (int u = 0; u < 20; ++u) {
                EXPECT_EQ(insert(*tables[size_t(a - 1)], u, "row", a), 0);
                EXPECT_EQ(u % 5 == 4 ? sqlrr_rollback(agent(a), nullptr) : sqlrr_commit(agent(a), nullptr), 0);
            }
        });
    for (auto& th : threads) th.join();
    restartAll();
    for (auto* table : tables) EXPECT_EQ(people(*table).size(), 16u);
    for (int a = 1; a <= 4; ++a) sqldTermAgent(agent(a));
}


// The journal's bytes as a unit that reuses a file leaves them: its head,
// its entries, then what earlier units left.
TEST(KvtJournalFormat, EntriesBelongToTheHeadTheyFollow) {
    using namespace kvt::txn;
    auto head = [](uint64_t unit) {
        std::vector<uint8_t> h(kJournalHead);
        encodeJournalHead(JournalHead{unit, unit * 4096}, h.data());
        return h;
    };
    auto entry = [](const std::vector<uint8_t>& under, uint32_t page) {
        JournalEntry e;
        e.sequence = page;
        e.objectPage = page;
        e.page.assign(512, uint8_t(page));
        return encodeJournalEntry(e, under.data());
    };
    auto join = [](std::initializer_list<std::vector<uint8_t>> parts) {
        std::vector<uint8_t> out;
        for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    const std::vector<uint8_t> mine = head(9), older = head(8), idle = head(0);
    std::vector<uint8_t> brokenHead = mine;
    brokenHead[12] ^= 1;
    std::vector<uint8_t> torn = entry(mine, 2);
    torn.resize(torn.size() - 9);
    std::vector<uint8_t> flipped = entry(mine, 2);
    flipped[40] ^= 0x80;
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        bool read;
        size_t entries;
    } cases[] = {
        {"its own entries", join({mine, entry(mine, 1), entry(mine, 2)}), true, 2},
        {"an earlier unit's entries past its own", join({mine, entry(mine, 1), entry(older, 2), entry(older, 3)}), true, 1},
        {"a head between units over an earlier unit's entries", join({idle, entry(older, 1), entry(older, 2)}), true, 0},
        {"a torn last entry", join({mine, entry(mine, 1), torn}), true, 1},
        {"its own sound entry behind a broken one", join({mine, entry(mine, 1), flipped, entry(mine, 3)}), false, 0},
        {"a head whose check fails", join({brokenHead, entry(mine, 1)}), false, 0},
        {"a short head", std::vector<uint8_t>(mine.begin(), mine.begin() + 20), false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        JournalHead h;
        std::vector<JournalEntry> entries;
        std::string why;
        EXPECT_EQ(decodeJournal(c.bytes.data(), c.bytes.size(), &h, &entries, &why), c.read) << why;
        if (!c.read) continue;
        EXPECT_EQ(entries.size(), c.entries);
        if (c.entries) EXPECT_EQ(h.unit, 9u);
    }
}

// One agent's units take turns in one journal file: a unit writes its head
// over the last one's and its entries from the top, so neither its rollback
// nor a restart after it died puts back the images an earlier unit left
// further on in the file.
TEST_F(KvtJournal, AnAgentsUnitsShareOneFileAndPutBackOnlyTheirOwnImages) {
    auto& t = makeTable(dmtest::peopleTable());
    std::vector<std::string> want;
    auto commitRows = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            ASSERT_EQ(insert(t, i, "committed"), 0);
            want.push_back(std::to_string(i) + ":committed");
        }
        ASSERT_EQ(sqlrr_commit(agent(0), nullptr), 0);
        std::sort(want.begin(), want.end());
    };
    commitRows(0, 2000);
    const std::vector<std::string> files = journalFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(journals().empty()) << "the file kept between units names a unit";
    const auto bytes = std::filesystem::file_size(dbFolder_ + "/jrnl/" + files[0]);
    EXPECT_GT(bytes, 8u * 4096) << "the first unit imaged too few pages to leave entries behind";
    ASSERT_EQ(insert(t, 5000, "rolled back"), 0);
    EXPECT_EQ(journalFiles(), files);
    EXPECT_EQ(journals(), files);
    ASSERT_EQ(sqlrr_rollback(agent(0), nullptr), 0);
    EXPECT_EQ(people(t), want);
    EXPECT_EQ(std::filesystem::file_size(dbFolder_ + "/jrnl/" + files[0]), bytes);
    // In a child: a large unit committed, a small one's pages written, then the child dies.
    closeAll();
    ASSERT_EQ(childOverClosedDatabase([&](SQLD_DATABASE*) {
                  for (int i = 2000; i < 4000; ++i)
                      if (insert(t, i, "committed")) return 1;
                  if (sqlrr_commit(agent(0), nullptr)) return 2;
                  for (int i = 6000; i < 6100; ++i)
                      if (insert(t, i, "lost")) return 3;
                  return sqldFlushTable(&t.tcb) ? 4 : 0;
              }),
              0);
    openAll();
    for (int i = 2000; i < 4000; ++i) want.push_back(std::to_string(i) + ":committed");
    std::sort(want.begin(), want.end());
    EXPECT_EQ(people(t), want);
    EXPECT_TRUE(journalFiles().empty()) << "restart leaves the journals it read";
}

// A restart of the open database between units removes the files kept for
// the agents' next units; the next unit makes its own, which a rollback and
// a later restart read.
TEST_F(KvtJournal, ARestartBetweenUnitsTakesTheKeptFilesAndTheNextUnitMakesItsOwn) {
    auto& t = makeTable(dmtest::peopleTable());
    for (int i = 0; i < 500; ++i) ASSERT_EQ(insert(t, i, "kept"), 0);
    ASSERT_EQ(sqlrr_commit(agent(0), nullptr), 0);
    ASSERT_EQ(journalFiles().size(), 1u);
    ASSERT_EQ(kvtRestartDatabase(dm_, SQLP_REC_MODE_RESTART), 0);
    EXPECT_TRUE(journalFiles().empty());
    for (int i = 500; i < 1500; ++i) ASSERT_EQ(insert(t, i, "rolled back"), 0);
    EXPECT_EQ(journals().size(), 1u) << "the unit after the restart journals into no file in the folder";
    ASSERT_EQ(sqlrr_rollback(agent(0), nullptr), 0);
    EXPECT_EQ(people(t).size(), 500u);
    restartAll();
    EXPECT_EQ(people(t).size(), 500u);
}

// A head that still names a unit that ended (the mark "between units" is
// never synced, so a crash may leave the unit's own head): restart passes
// it over, whether the unit's commit is in the log it reads or the log's
// head has moved past where the unit began.
TEST_F(KvtJournal, AJournalLeftNamingAnEndedUnitIsPassedOverAtRestart) {
    auto& t = makeTable(dmtest::peopleTable());
    std::vector<std::string> want;
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(insert(t, i, "first"), 0);
        want.push_back(std::to_string(i) + ":first");
    }
    ASSERT_EQ(sqlrr_commit(agent(0), nullptr), 0);
    const std::string stale = scratch_.file("stale.jnl");
    for (const bool headPassed : {false, true}) {
        SCOPED_TRACE(headPassed ? "the log's head passed the unit" : "the unit's commit in the log");
        const int from = headPassed ? 3000 : 1000;
        closeAll();
        // The child's unit changes many pages and commits; its journal as it
        // was inside the unit is put back over the file kept after it.
        ASSERT_EQ(childOverClosedDatabase([&](SQLD_DATABASE* d) {
                      for (int i = from; i < from + 1500; ++i)
                          if (insert(t, i, "second")) return 1;
                      std::error_code ec;
                      std::string journal;
                      for (const auto& f : std::filesystem::directory_iterator(dbFolder_ + "/jrnl", ec))
                          journal = f.path().string();
                      if (journal.empty() || !std::filesystem::copy_file(journal, stale,
                                                                         std::filesystem::copy_options::overwrite_existing))
                          return 2;
                      if (sqlrr_commit(agent(0), nullptr)) return 3;
                      if (headPassed) {
                          // Closed and opened again: the control's head is past the unit.
                          for (dmtest::RowTable& r : tables_) sqldTableClose(&r.tcb);
                          if (kvtLogClose(d) || kvtLogOpen(d)) return 4;
                          for (dmtest::RowTable& r : tables_)
                              if (sqldTableOpen(d, &r.tcb)) return 5;
                      }
                      std::filesystem::copy_file(stale, journal, std::filesystem::copy_options::overwrite_existing, ec);
                      if (ec) return 6;
                      // Another agent's unit (the first agent's would write its own head over the file).
                      if (sqldInitAgent(agent(1), d) || insert(t, from + 2000, "third", 1) ||
                          sqlrr_commit(agent(1), nullptr))
                          return 7;
                      // The child dies with the stale head on disk and the log not closed.
                      return 0;
                  }),
                  0);
        openAll();
        for (int i = from; i < from + 1500; ++i) want.push_back(std::to_string(i) + ":second");
        want.push_back(std::to_string(from + 2000) + ":third");
        std::sort(want.begin(), want.end());
        EXPECT_EQ(people(t), want);
        EXPECT_TRUE(journalFiles().empty());
    }
}

}  // namespace

namespace {

// A unit that changes a table much larger than its buffer pool, its pages
// in no order: every eviction finds changed pages whose images the
// journal has not synced yet.
class IndexKeysWriteBack : public LogTest {
protected:
    static constexpr int kRows = 60000;
    int bufferPoolFrames() override { return 64; }

    // The committed table: kRows people "n<id>".
    void commitTable(dmtest::RowTable& t) {
        for (int i = 0; i < kRows; ++i) ASSERT_EQ(insert(t, i, name('n', i)), 0);
        ASSERT_EQ(sqlrr_commit(agent(0), nullptr), 0);
        for (const auto& [rid, p] : scanAll(t)) rids_.push_back(rid);
        ASSERT_EQ(rids_.size(), size_t(kRows));
        std::set<uint32_t> pages;
        for (uint32_t rid : rids_)
            if (pages.insert(rid >> SQLD_RID_SLOT_BITS).second) onePerPage_.push_back(rid);
        std::mt19937 random(214);
        std::shuffle(onePerPage_.begin(), onePerPage_.end(), random);
        ASSERT_GT(onePerPage_.size(), size_t(4 * bufferPoolFrames())) << "the table is too small for the pool";
    }
    static std::string name(char first, int i) {
        char text[16];
        std::snprintf(text, sizeof text, "%c%05d", first, i);
        return text;
    }
    static std::vector<std::string> committed() {
        std::vector<std::string> want;
        for (int i = 0; i < kRows; ++i) want.push_back(std::to_string(i) + ":" + name('n', i));
        std::sort(want.begin(), want.end());
        return want;
    }
    // Renames one row of each page, the pages in no order (the same
    // length: no row moves). Every page is changed once, so each eviction
    // of a changed page finds its image not yet synced.
    int renameOnePerPage(dmtest::RowTable& t) {
        for (uint32_t rid : onePerPage_) {
            const dmtest::Person p = fetchPerson(t, rid);
            if (int rc = updateName(t, rid, name('u', p.id))) return rc;
        }
        return 0;
    }
    // The pages of the pool's container files, by file and page.
    std::map<std::pair<std::string, size_t>, std::string> poolPages() const {
        std::map<std::pair<std::string, size_t>, std::string> pages;
        for (const auto& f : std::filesystem::recursive_directory_iterator(dbFolder_ + "/USERS.c0")) {
            if (!f.is_regular_file()) continue;
            const std::string bytes = readFile(f.path().string());
            for (size_t at = 0; at + 4096 <= bytes.size(); at += 4096)
                pages[{f.path().filename().string(), at / 4096}] = bytes.substr(at, 4096);
        }
        return pages;
    }
    static std::string readFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The object pages the journals on disk hold images of.
    std::set<uint32_t> imagedPages() const {
        std::set<uint32_t> pages;
        for (const std::string& f : journalFiles()) {
            const std::string bytes = readFile(dbFolder_ + "/jrnl/" + f);
            kvt::txn::JournalHead head;
            std::vector<kvt::txn::JournalEntry> entries;
            std::string why;
            EXPECT_TRUE(kvt::txn::decodeJournal(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &head,
                                                &entries, &why))
                << f << ": " << why;
            for (const auto& e : entries) pages.insert(e.objectPage);
        }
        return pages;
    }

    std::vector<uint32_t> rids_;
    std::vector<uint32_t> onePerPage_;  // a row of each page, the pages shuffled
};

// Evictions write their changed pages in batches: the journal is synced
// once a batch, not once a page, and the rollback and a restart still put
// every page back.
TEST_F(IndexKeysWriteBack, EvictionsOfChangedPagesShareTheJournalsSync) {
    auto& t = makeTable(dmtest::peopleTable());
    commitTable(t);
    SQLB_STORAGE_STATS before{}, after{};
    ASSERT_EQ(kvtStorageGetStats(db_, &before), 0);
    const std::string trace = scratch_.file("passes.txt");
    kvtKillPointTrace(trace.c_str());
    ASSERT_EQ(renameOnePerPage(t), 0);
    kvtKillPointTrace(nullptr);
    ASSERT_EQ(kvtStorageGetStats(db_, &after), 0);
    std::map<std::string, unsigned> passes;
    std::ifstream in(trace);
    for (std::string point; in >> point;) {
        unsigned n = 0;
        in >> n;
        ++passes[point];
    }
    const uint64_t written = after.pageWrites - before.pageWrites;
    ASSERT_GE(written, 200u) << "the unit's pages stayed in the cache";
    EXPECT_GE(passes["journal.sync"], 1u);
    EXPECT_LE(passes["journal.sync"] * 4, written)
        << passes["journal.sync"] << " syncs of the journal for " << written << " pages written back";
    EXPECT_GE(passes["storage.batchagreed"], 1u);
    ASSERT_EQ(sqlrr_rollback(agent(0), nullptr), 0);
    EXPECT_EQ(people(t), committed());
    restartAll();
    EXPECT_EQ(people(t), committed());
}

// A page whose image a sync has made durable is written back without
// another sync, though the journal holds images added since (of pages of
// another table, which stay in the cache).
TEST_F(IndexKeysWriteBack, APageWhoseImageIsDurableIsWrittenWithoutASync) {
    auto& t = makeTable(dmtest::peopleTable());
    auto& other = makeTable(dmtest::peopleTable(), 5);
    for (int i = 0; i < 800; ++i) ASSERT_EQ(insert(other, i, name('n', i)), 0);
    commitTable(t);
    std::vector<uint32_t> otherPages;  // a row of each page of the other table
    std::set<uint32_t> seen;
    for (const auto& [rid, p] : scanAll(other))
        if (seen.insert(rid >> SQLD_RID_SLOT_BITS).second) otherPages.push_back(rid);
    ASSERT_GE(otherPages.size(), 6u);
    ASSERT_EQ(renameOnePerPage(t), 0);
    ASSERT_EQ(sqldFlushTable(&t.tcb), 0);  // every image of the table's pages synced
    const std::string trace = scratch_.file("passes.txt");
    SQLB_STORAGE_STATS before{}, after{};
    ASSERT_EQ(kvtStorageGetStats(db_, &before), 0);
    kvtKillPointTrace(trace.c_str());
    size_t touched = 0;
    for (size_t i = 0; i < onePerPage_.size(); ++i) {
        const uint32_t rid = onePerPage_[onePerPage_.size() - 1 - i];
        ASSERT_EQ(updateName(t, rid, name('v', fetchPerson(t, rid).id)), 0);
        // Now and then a page of the other table changed, its image not synced;
        // the pages changed so far read again, so that they stay cached.
        if (i % 64 == 0 && touched < otherPages.size()) {
            const uint32_t r = otherPages[touched++];
            ASSERT_EQ(updateName(other, r, name('o', fetchPerson(other, r).id)), 0);
        }
        for (size_t k = 0; k < touched; ++k) fetchPerson(other, otherPages[k]);
    }
    kvtKillPointTrace(nullptr);
    ASSERT_EQ(kvtStorageGetStats(db_, &after), 0);
    std::ifstream in(trace);
    unsigned syncs = 0, batches = 0;
    for (std::string point; in >> point;) {
        unsigned n = 0;
        in >> n;
        syncs += point == "journal.sync";
        batches += point == "storage.batchagreed";
    }
    EXPECT_GE(touched, 6u);
    EXPECT_GE(after.pageWrites - before.pageWrites, 200u) << "the table's pages stayed in the cache";
    EXPECT_GE(batches, 20u);
    // Syncing whenever the journal held an unsynced image cost one per image added.
    EXPECT_LE(syncs, 1u) << "in " << batches << " batches, " << touched << " images added";
    ASSERT_EQ(sqlrr_rollback(agent(0), nullptr), 0);
    EXPECT_EQ(people(t), committed());
    EXPECT_EQ(people(other).size(), 800u);
    restartAll();
    EXPECT_EQ(people(t), committed());
}

// No page of the unit reaches the disk ahead of its image: killed after a
// batch was agreed to (the log flushed, the journal synced) and before its
// writes, or between the runs of its writes, every page on disk that the
// unit changed has its image in the journal, and the restart puts the
// committed table back. A sync that fails lets no page of its batch go.
TEST_F(IndexKeysWriteBack, NoChangedPageReachesTheDiskAheadOfItsImage) {
    auto& t = makeTable(dmtest::peopleTable());
    commitTable(t);
    closeAll();
    const auto pristine = poolPages();
    const std::string copy = scratch_.folder("committed");
    std::filesystem::copy(dbFolder_, copy, std::filesystem::copy_options::recursive);
    const struct {
        const char* what;
        const char* point;  // a kill point, or null: the sync fault
        unsigned pass;
        bool written;  // pages of the unit are on disk
    } cases[] = {
        {"killed after the first batch's syncs", "storage.batchagreed", 1, false},
        {"killed after a later batch's syncs", "storage.batchagreed", 4, true},
        {"killed between the first batch's runs", "storage.batchrun", 2, true},
        {"killed between a later batch's runs", "storage.batchrun", 40, true},
        {"the journal's sync fails", nullptr, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(dbFolder_);
        std::filesystem::copy(copy, dbFolder_, std::filesystem::copy_options::recursive);
        const int status = childOverClosedDatabase([&](SQLD_DATABASE*) {
            if (c.point) {
                kvtKillPointSet(c.point, c.pass);
                renameOnePerPage(t);
                return 1;
            }
            // The unit's first sync fails: its first eviction must write nothing.
            kvtFaultFailSync(1);
            return renameOnePerPage(t) == 0 ? 2 : 0;
        });
        if (c.point) {
            ASSERT_EQ(status, KVT_KILLPOINT_STATUS);
        } else {
            ASSERT_EQ(status, 0) << "the unit went on past the failed sync";
        }
        const std::set<uint32_t> imaged = imagedPages();
        size_t changed = 0;
        for (const auto& [where, bytes] : poolPages()) {
            const auto old = pristine.find(where);
            if (old != pristine.end() && old->second == bytes) continue;
            ++changed;
            EXPECT_TRUE(imaged.count(uint32_t(where.second)))
                << where.first << " page " << where.second << " is on disk without its image";
        }
        if (c.written) {
            EXPECT_GT(changed, 0u) << "no page of the unit was written";
        } else {
            EXPECT_EQ(changed, 0u) << "pages went to disk ahead of the syncs that were to cover them";
        }
        openAll();
        EXPECT_EQ(people(t), committed());
        EXPECT_TRUE(journals().empty());
        closeAll();
    }
    openAll();
}

}  // namespace
