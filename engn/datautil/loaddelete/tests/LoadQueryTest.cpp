// LOAD QUERY (sqluqagt) on a real agent: the request block as the engine
// hands it over, on tables with and without a load to report; a load
// stopped by a kill leaves its message file, which the query hands out in
// batches of at most twenty in file order, the counters on the call that
// fills no slot; the refusals of a bad name, path or kind change nothing.
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "DatautilTestSupport.h"
#include "DeletePhaseFixture.h"
#include "kvtclock.h"
#include "loadqueryrequest.h"
#include "sqle.h"
#include "sqleagent.h"
#include "sqloedu.h"
#include "sqluvld.h"
#include "sqluq.h"
#include "sqlutext.h"

namespace {

using namespace deletetest;
using loadquerytest::QueryRequest;

class LoadQuery : public DeletePhaseLoad {
protected:
    void TearDown() override {
        kvtClockReset();
        DeletePhaseLoad::TearDown();
    }
    // A load of `rows` rows killed at the delete phase's `killAt`th row in a
    // child process: the table stays load pending with the load's files.
    void stoppedLoad(int rows, int killAt) {
        const std::string file = scratch_.file("rows.del");
        std::ofstream(file) << inputOf(rows);
        harness_.reset();
        ASSERT_EQ(zqtest::inChild([&] {
                      open();
                      harness_->run([&](sqle_agent_privatecb* agent) {
                          kvtKillPointSet("deletephase.row", killAt);
                          sqlca ca;
                          (void)load(agent, file, 'R', ca);
                      });
                      return 4;
                  }),
                  KVT_KILLPOINT_STATUS);
        open();
    }
    // The load-list entry a running load of T keeps, owned by the harness's
    // application (the killed load's process took its own with it).
    SQLU_LOAD_LIST_ELEM* runningEntry(uint32_t flags, int32_t readers) {
        const std::string schemaText = "KVTOWNER", tableText = "T";
        std::vector<uint8_t> schema(sizeof(SQLU_NAME_BLOCK) + schemaText.size()),
            table(sizeof(SQLU_NAME_BLOCK) + tableText.size());
        auto* s = reinterpret_cast<SQLU_NAME_BLOCK*>(schema.data());
        auto* t = reinterpret_cast<SQLU_NAME_BLOCK*>(table.data());
        s->length = uint16_t(schemaText.size());
        std::memcpy(s->text, schemaText.data(), schemaText.size());
        t->length = uint16_t(tableText.size());
        std::memcpy(t->text, tableText.data(), tableText.size());
        SQLU_LOAD_LIST_ELEM* e = nullptr;
        EXPECT_EQ(sqlullstCreate(&harness_->database(), pool_, table_, s, t, harness_->application().handle, &e), 0);
        if (e) {
            e->flags = flags;
            e->messageReaders = readers;
        }
        return e;
    }
    SQLU_LOAD_LIST_ELEM* entryOfT() {
        SQLU_LOAD_LIST_ELEM* e = nullptr;
        (void)sqlullstFind(&harness_->database(), pool_, table_, 0, &e);
        sqlullstRelease(&harness_->database());
        return e;
    }
    // The load's base name as T's location file names it.
    std::string baseOfT() {
        std::string base;
        harness_->run([&](sqle_agent_privatecb* agent) {
            char located[SQLU_NAME_SIZE] = {};
            ASSERT_EQ(sqluReadLocFile(located, pool_, table_, agent), 0);
            base = located;
        });
        return base;
    }
};

// The code and tokens of a slot.
std::pair<int32_t, std::string> messageOf(const sqlca& ca) { return {ca.sqlcode, tokensOf(ca)}; }

TEST_P(LoadQuery, RefusedRequestsAnswerTheirCodeAndChangeNothing) {
    harness_->run([&](sqle_agent_privatecb*) {
        struct Case {
            std::string name;
            int32_t kind;
            int32_t code;
        } cases[] = {
            {"KVTOWNER.NOSUCH", 0, -2306},
            {std::string(97, 'S') + ".T", 0, -2203},
            {"KVTOWNER." + std::string(391, 'T'), 0, -2203},
            {std::string(96, 'S') + ".T", 0, -2306},
            {"KVTOWNER." + std::string(390, 'T'), 0, -2306},
            {"KVTOWNER.T", 2, -2038},
            {scratch_.folder("nothing"), 1, 3523},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name.substr(0, 40) + " kind " + std::to_string(c.kind));
            QueryRequest q(c.name);
            q.kind = c.kind;
            q.flags = uint16_t(0x01);
            EXPECT_EQ(q.run(), 64u);
            EXPECT_EQ(q.ca.sqlcode, c.code) << tokensOf(q.ca);
            EXPECT_EQ(q.wanted, 0);
        }
    });
}

TEST_P(LoadQuery, TwoLoadFoldersUnderAPathAreRefusedAndANameThatDoesNotReadBackToo) {
    const std::string path = scratch_.folder("tmppath");
    std::filesystem::create_directories(path + "/KVT00004.PID/KVT00001.OID");
    std::filesystem::create_directories(path + "/KVT00005.PID/KVT00001.OID");
    const std::string odd = scratch_.folder("oddpath");
    std::filesystem::create_directories(odd + "/KVT0004a.PID/KVT00001.OID");
    harness_->run([&](sqle_agent_privatecb*) {
        QueryRequest two(path);
        two.kind = 1;
        (void)two.run();
        EXPECT_EQ(two.ca.sqlcode, 3538);
        QueryRequest bad(odd);
        bad.kind = 1;
        (void)bad.run();
        EXPECT_EQ(bad.ca.sqlcode, -2036);
    });
    EXPECT_TRUE(std::filesystem::exists(path + "/KVT00004.PID/KVT00001.OID"));
}

TEST_P(LoadQuery, ATableWithoutAPendingLoadReportsNoMessagesAndZeroCounters) {
    const std::string file = scratch_.file("rows.del");
    std::ofstream(file) << inputOf(300);
    harness_->run([&](sqle_agent_privatecb* agent) {
        sqlca ca;
        (void)load(agent, file, 'R', ca);
        ASSERT_GE(ca.sqlcode, 0) << ca.sqlcode;
        QueryRequest q("KVTOWNER.T");
        q.flags = uint16_t(0x01);
        for (uint32_t& w : q.words) w = 77;
        EXPECT_EQ(q.run(), 0u) << q.ca.sqlcode << " " << tokensOf(q.ca);
        EXPECT_EQ(q.wanted, 0);
        for (int i = 0; i < 12; ++i) EXPECT_EQ(q.words[i], 0u) << i;
        EXPECT_EQ(q.words[12] & 0x40, 0u) << "not load pending";
    });
}

// The table name goes from the application's code page (the process's)
// into the database's: into another that holds its letters the query
// finds the table as before; into one that has no conversion it answers
// -3012 and looks nothing up.
TEST_P(LoadQuery, TheTableNameIsConvertedIntoTheDatabasesCodePage) {
    uint32_t process = 0;
    (void)sqluGetCodePageKind(&process);
    if (process == 0) GTEST_SKIP() << "the process has no code page";
    harness_->run([&](sqle_agent_privatecb* agent) {
        const uint32_t kept = agent->database->codepage;
        const struct {
            uint32_t database;
            int32_t sqlcode;
        } cases[] = {{process == 1208 ? 819u : 1208u, 0}, {1, -3012}, {process, 0}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.database);
            agent->database->codepage = c.database;
            QueryRequest q("KVTOWNER.T");
            q.run();
            EXPECT_EQ(q.ca.sqlcode, c.sqlcode) << tokensOf(q.ca);
        }
        agent->database->codepage = kept;
    });
}

// A query by table name ends its agent's unit once the table is known:
// the locks that unit held are gone afterwards. On the load's own agent
// (flag 0x40) the unit is the load's and stays.
TEST_P(LoadQuery, AQueryByTableNameCommitsItsAgentsUnitUnlessItRunsOnTheLoadsOwnAgent) {
    harness_->run([&](sqle_agent_privatecb* agent) {
        for (const uint16_t flags : {uint16_t(0x01), uint16_t(0x41)}) {
            SCOPED_TRACE(flags);
            SQLP_LOCK_REQUEST held{};
            held.poolId = pool_;
            held.objectId = uint16_t(table_ + 100);
            held.kind = SQLP_KIND_TABLE;
            held.mode = SQLP_MODE_S;
            held.duration = SQLP_DURATION_UNIT;
            held.timeout = SQLP_WAIT_NONE;
            held.mark = SQLP_REQUEST_MARK;
            ASSERT_EQ(sqlplrq(agent, &held), 0);
            QueryRequest q("KVTOWNER.T");
            q.flags = flags;
            q.run();
            // The current load's query of a table that has none finds no message file.
            EXPECT_EQ(q.ca.sqlcode, flags & 0x40 ? 3523 : 0) << tokensOf(q.ca);
            SQLP_LOCK_REQUEST probe = held;
            probe.mode = SQLP_MODE_SIX;
            probe.duration = SQLP_DURATION_INSTANT;
            ASSERT_EQ(sqlplrq(agent, &probe), 0);
            EXPECT_EQ(probe.heldMode, flags & 0x40 ? uint32_t(SQLP_MODE_S) : 0u);
            uint32_t out = 0;
            sqlca end{};
            ASSERT_EQ(sqluv_commit(agent, &out, &end, 0), 0);
        }
    });
}

// A load killed in its delete phase leaves the table load pending with its
// message file: the query gives the phase line, then the file's messages
// twenty at a time in file order, then a call without slots that brings
// the counters.
TEST_P(LoadQuery, AStoppedLoadsMessagesComeInBatchesOfTwentyThenTheCounters) {
    const std::string file = scratch_.file("rows.del");
    std::ofstream(file) << inputOf(700);
    harness_.reset();
    ASSERT_EQ(zqtest::inChild([&] {
                  open();
                  harness_->run([&](sqle_agent_privatecb* agent) {
                      kvtKillPointSet("deletephase.row", 3);
                      sqlca ca;
                      (void)load(agent, file, 'R', ca);
                  });
                  return 4;
              }),
              KVT_KILLPOINT_STATUS);
    open();
    // The file's records, read here as the reference.
    std::vector<int32_t> codes;
    for (const auto& [code, tokens] : messages()) codes.push_back(code);
    ASSERT_GT(codes.size(), 5u);
    harness_->run([&](sqle_agent_privatecb*) {
        std::vector<int32_t> got;
        QueryRequest q("KVTOWNER.T");
        q.flags = uint16_t(0x01);
        q.wanted = 20;
        ASSERT_EQ(q.run(), 0u) << q.ca.sqlcode << " " << tokensOf(q.ca);
        EXPECT_NE(q.words[12] & 0x40, 0u) << "load pending";
        ASSERT_GE(q.wanted, 2);
        EXPECT_EQ(q.slots[0].sqlcode, 3532);
        int first = 0;
        while (first < q.wanted && q.slots[first].sqlcode != 0) ++first;  // the phase lines end with a slot of 0
        for (int i = first + 1; i < q.wanted; ++i) got.push_back(q.slots[i].sqlcode);
        int calls = 0;
        for (;;) {
            QueryRequest next("KVTOWNER.T");
            next.wanted = 7;
            ASSERT_EQ(next.run(), 0u) << next.ca.sqlcode;
            ASSERT_LE(next.wanted, 7);
            if (next.wanted == 0) {
                EXPECT_EQ(next.words[0], 700u) << "rows read";
                break;
            }
            for (int i = 0; i < next.wanted; ++i) got.push_back(next.slots[i].sqlcode);
            ASSERT_LT(++calls, 100);
        }
        EXPECT_EQ(got, codes);
    });
}

// A clean-up through a temporary-files path deletes only in the folder the
// table's location file names: a copy of the scheme elsewhere is refused
// with -2036 and keeps its files.
TEST_P(LoadQuery, ACleanUpThroughAPathOutsideTheTablesLocationDeletesNothing) {
    const std::string file = scratch_.file("rows.del");
    std::ofstream(file) << inputOf(100);
    harness_.reset();
    ASSERT_EQ(zqtest::inChild([&] {
                  open();
                  harness_->run([&](sqle_agent_privatecb* agent) {
                      kvtKillPointSet("deletephase.row", 1);
                      sqlca ca;
                      (void)load(agent, file, 'R', ca);
                  });
                  return 4;
              }),
              KVT_KILLPOINT_STATUS);
    open();
    char pid[16], oid[16];
    std::snprintf(pid, sizeof pid, "KVT%05X.PID", unsigned(pool_));
    std::snprintf(oid, sizeof oid, "KVT%05X.OID", unsigned(table_));
    const std::string elsewhere = scratch_.folder("elsewhere");
    const std::string folder = elsewhere + "/" + pid + "/" + oid;
    std::filesystem::create_directories(folder);
    for (const char* name : {"load.rid", "load.msg"}) std::ofstream(folder + "/" + name) << "keep";
    harness_->run([&](sqle_agent_privatecb*) {
        QueryRequest q(elsewhere);
        q.kind = 1;
        q.flags = uint16_t(0x10 | 0x20 | 0x04);
        EXPECT_EQ(q.run(), 64u);
        EXPECT_EQ(q.ca.sqlcode, -2036) << tokensOf(q.ca);
    });
    EXPECT_TRUE(std::filesystem::exists(folder + "/load.rid"));
    EXPECT_TRUE(std::filesystem::exists(folder + "/load.msg"));
}

// A LOAD QUERY of T from a second agent on a thread of its own, while the
// load waits at a phase line (each phase's start and end): the phase line
// (3532 and its phase), then 3533 in the build phase or 3534 in the delete
// phase, then a slot of 0; message mode 1, the file closed by the call.
struct PhaseSeen {
    std::vector<int32_t> codes;
    std::string phase;
};
std::vector<PhaseSeen> g_seen;
zqtest::KvtEngineHarness* g_harness = nullptr;
int (*g_realTimeText)(char*) = nullptr;

int timeTextWithAQuery(char* text) {
    std::thread second([] {
        uint32_t edu = 0;
        ASSERT_EQ(kvtEduAdoptThread("loadquery", &edu), 0);
        sqle_agent_privatecb* agent = nullptr;
        ASSERT_EQ(kvtAgentCreate(&g_harness->database(), &g_harness->application(), &agent), 0);
        QueryRequest q("KVTOWNER.T");
        q.flags = uint16_t(0x01 | 0x08);
        q.mode = 1;
        EXPECT_EQ(q.run(), 0u) << q.ca.sqlcode << " " << tokensOf(q.ca);
        PhaseSeen seen;
        for (int i = 0; i < q.wanted; ++i) seen.codes.push_back(q.slots[i].sqlcode);
        if (q.wanted > 0) seen.phase = tokensOf(q.slots[0]);
        g_seen.push_back(seen);
        EXPECT_EQ(kvtAgentDestroy(agent), 0);
        (void)kvtEduReleaseThread();
    });
    second.join();
    return g_realTimeText(text);
}

TEST_P(LoadQuery, ARunningLoadReportsEachPhaseToAQueryFromASecondAgent) {
    exceptionTable(", TS TIMESTAMP, MSG VARCHAR(100)");
    const std::string file = scratch_.file("rows.del");
    std::ofstream(file) << inputOf(700);
    g_seen.clear();
    g_harness = harness_.get();
    g_realTimeText = sqlulPhaseTimeText;
    sqlulPhaseTimeText = timeTextWithAQuery;
    harness_->run([&](sqle_agent_privatecb* agent) {
        sqlca ca;
        (void)load(agent, file, 'R', ca);
        EXPECT_GE(ca.sqlcode, 0) << ca.sqlcode << " " << tokensOf(ca);
    });
    sqlulPhaseTimeText = g_realTimeText;
    // The phases in order, each seen at its lines with its own detail slot.
    std::vector<std::string> phases;
    for (const PhaseSeen& s : g_seen) {
        SCOPED_TRACE(s.phase);
        ASSERT_GE(s.codes.size(), 2u);
        EXPECT_EQ(s.codes[0], 3532);
        const std::vector<int32_t> expected =
            s.phase == "BUILD"    ? std::vector<int32_t>{3532, 3533, 0}
            : s.phase == "DELETE" ? std::vector<int32_t>{3532, 3534, 0}
                                  : std::vector<int32_t>{3532, 0};
        EXPECT_EQ(std::vector<int32_t>(s.codes.begin(), s.codes.begin() + std::min(s.codes.size(), expected.size())),
                  expected);
        if (phases.empty() || phases.back() != s.phase) phases.push_back(s.phase);
    }
    EXPECT_EQ(phases, (std::vector<std::string>{"LOAD", "BUILD", "DELETE"}));
}

// Message mode 2 on the calls that open the message file of a running
// load: each goes on where the one before stopped (the position the live
// progress record keeps), and from the file's start once the file is
// shorter than that position; a file cut inside a record answers 3106.
TEST_P(LoadQuery, MessageModeTwoGoesOnWhereTheLastCallStoppedAndFromTheStartOfAShrunkFile) {
    stoppedLoad(700, 3);
    const std::vector<std::pair<int32_t, std::string>> all = messages();
    ASSERT_GE(all.size(), 8u) << "records of the killed load's message file";
    const std::string msg = baseOfT() + ".msg";
    SQLU_LOAD_LIST_ELEM* entry = runningEntry(0, 0);
    ASSERT_NE(entry, nullptr);
    harness_->run([&](sqle_agent_privatecb*) {
        // Each call: the phase line, its slot of 0, then the records.
        auto call = [&](uint16_t flags, int32_t mode) {
            QueryRequest q("KVTOWNER.T");
            q.flags = flags;
            q.mode = mode;
            q.wanted = 6;
            EXPECT_EQ(q.run(), 0u) << q.ca.sqlcode << " " << tokensOf(q.ca);
            std::vector<std::pair<int32_t, std::string>> got;
            for (int i = 0; i < q.wanted; ++i) got.push_back(messageOf(q.slots[i]));
            return got;
        };
        using M = std::vector<std::pair<int32_t, std::string>>;
        const std::pair<int32_t, std::string> phase{3532, "LOAD"}, blank{0, ""};
        EXPECT_EQ(call(0x01, 2), (M{phase, blank, all[0], all[1], all[2], all[3]}));
        EXPECT_EQ(call(0x01, 2), (M{phase, blank, all[4], all[5], all[6], all[7]}));
        EXPECT_EQ(call(0x01, 0), (M{phase, blank, all[0], all[1], all[2], all[3]})) << "mode 0 reads the file from its start";
        EXPECT_EQ(call(0x01, 2), (M{phase, blank, all[4], all[5], all[6], all[7]})) << "on from where the mode-0 call stopped";
        ASSERT_EQ(::truncate(msg.c_str(), 2 * sizeof(sqlca)), 0);
        EXPECT_EQ(call(0x01, 2), (M{phase, blank, all[0], all[1]})) << "the file is shorter than the saved position";
        EXPECT_EQ(call(0, 2), M{}) << "the stream ends";
        // A file cut inside a record: the whole records before the cut, and 3106.
        ASSERT_EQ(::truncate(msg.c_str(), 2 * sizeof(sqlca) + 50), 0);
        QueryRequest cut("KVTOWNER.T");
        cut.flags = 0x01;
        cut.wanted = 6;
        EXPECT_EQ(cut.run(), 64u);
        EXPECT_EQ(cut.ca.sqlcode, 3106);
        ASSERT_EQ(cut.wanted, 4);
        EXPECT_EQ(messageOf(cut.slots[2]), all[0]);
        EXPECT_EQ(messageOf(cut.slots[3]), all[1]);
    });
    harness_->run([&](sqle_agent_privatecb* agent) { (void)sqlullstRemove(agent, entryOfT()); });
}

// A series reads the message file it opened: its later calls go on into
// records added to the file after an earlier call found its end, in file
// order, and keep to that file when the table's location file is gone
// meanwhile; the next series, which opens afresh, finds no load to report.
TEST_P(LoadQuery, ASeriesReadsOnIntoRecordsAddedToItsFileAndKeepsToTheFileItOpened) {
    stoppedLoad(700, 3);
    const std::vector<std::pair<int32_t, std::string>> all = messages();
    ASSERT_GE(all.size(), 12u) << "records of the killed load's message file";
    const std::string msg = baseOfT() + ".msg";
    std::string bytes, locName, located;
    {
        std::ifstream in(msg, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_EQ(bytes.size(), all.size() * sizeof(sqlca));
    harness_->run([&](sqle_agent_privatecb* agent) {
        char name[SQLU_NAME_SIZE] = {};
        sqluBuildLocFileName(name, pool_, table_, agent);
        locName = name;
    });
    {
        std::ifstream in(locName, std::ios::binary);
        located.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_FALSE(located.empty());
    constexpr size_t kFirst = 5;
    ASSERT_EQ(::truncate(msg.c_str(), off_t(kFirst * sizeof(sqlca))), 0);
    harness_->run([&](sqle_agent_privatecb*) {
        std::vector<std::pair<int32_t, std::string>> got;
        QueryRequest open("KVTOWNER.T");
        open.flags = 0x01;
        open.wanted = 20;
        ASSERT_EQ(open.run(), 0u) << open.ca.sqlcode << " " << tokensOf(open.ca);
        int first = 0;
        while (first < open.wanted && open.slots[first].sqlcode != 0) ++first;  // the phase lines end with a slot of 0
        ASSERT_EQ(open.wanted, int(first + 1 + kFirst)) << "the phase lines, their slot of 0, the file to its end";
        for (int i = first + 1; i < open.wanted; ++i) got.push_back(messageOf(open.slots[i]));
        // The rest of the records arrive, and the location file goes.
        {
            std::ofstream out(msg, std::ios::binary | std::ios::app);
            out.write(bytes.data() + kFirst * sizeof(sqlca), std::streamsize(bytes.size() - kFirst * sizeof(sqlca)));
        }
        ASSERT_EQ(::unlink(locName.c_str()), 0);
        for (int calls = 0;; ++calls) {
            ASSERT_LT(calls, 100);
            QueryRequest next("KVTOWNER.T");
            next.wanted = 3;
            ASSERT_EQ(next.run(), 0u) << next.ca.sqlcode << " " << tokensOf(next.ca);
            ASSERT_LE(next.wanted, 3);
            if (next.wanted == 0) {
                EXPECT_EQ(next.words[0], 700u) << "rows read, from the control file beside the kept file";
                break;
            }
            for (int i = 0; i < next.wanted; ++i) got.push_back(messageOf(next.slots[i]));
        }
        EXPECT_EQ(got, all);
        QueryRequest again("KVTOWNER.T");
        again.flags = 0x01;
        again.wanted = 20;
        EXPECT_EQ(again.run(), 0u) << again.ca.sqlcode;
        EXPECT_EQ(again.wanted, 0) << "a new series reads the location file, which is gone";
    });
    std::ofstream(locName, std::ios::binary) << located;
}

// A clean-up while readers are registered on the load-list entry waits for
// them 2 seconds at a time, 30 times on the manual clock, logs "Access to
// msgfile timeout!", then removes the message file (with 0x10 the ".rid"
// first), the load's temporary folders and the entry.
TEST_P(LoadQuery, ACleanUpWithReadersLeftWaitsThirtyTimesThenRemovesTheFilesFoldersAndEntry) {
    stoppedLoad(100, 1);
    const std::string base = baseOfT();
    const std::string folder = std::filesystem::path(base).parent_path().string();
    ASSERT_TRUE(std::filesystem::exists(base + ".msg"));
    // The load's end takes its control files; its messages, its ".rid" and
    // the location file stay for the clean-up.
    for (const char* suffix : {".CT1", ".CT2", ".min"}) std::filesystem::remove(base + suffix);
    ASSERT_TRUE(std::filesystem::exists(base + ".rid"));
    ASSERT_NE(runningEntry(SQLU_LLST_KEEP, 2), nullptr);
    datautiltest::DiagCapture diag;
    kvtClockUseManual(0);
    const int64_t restsBefore = kvtClockRestsBegun();
    std::atomic<bool> done{false};
    std::string clockFault;
    std::thread clock([&] {
        // Each rest of the clean-up is let go once it has begun, bounded in real time.
        for (int64_t n = 1; !done; ++n) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!done && kvtClockRestsBegun() - restsBefore < n) {
                if (std::chrono::steady_clock::now() > until) {
                    clockFault = "rest " + std::to_string(n) + " did not begin within 30 s";
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            if (done) return;
            while (kvtClockSleepers() == 0 && !done && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            (void)kvtClockAdvance(2000 * 1000);
        }
    });
    harness_->run([&](sqle_agent_privatecb*) {
        QueryRequest q("KVTOWNER.T");
        q.flags = uint16_t(0x20 | 0x10 | 0x04);
        EXPECT_EQ(q.run(), 0u) << q.ca.sqlcode << " " << tokensOf(q.ca);
        EXPECT_EQ(q.wanted, 0);
    });
    done = true;
    clock.join();
    EXPECT_EQ(clockFault, "");
    EXPECT_EQ(kvtClockRestsBegun() - restsBefore, 30) << "30 waits of 2 s";
    bool logged = false;
    for (const auto& e : diag.entries()) logged = logged || e.body.find("Access to msgfile timeout!") != std::string::npos;
    EXPECT_TRUE(logged);
    EXPECT_FALSE(std::filesystem::exists(base + ".msg"));
    EXPECT_FALSE(std::filesystem::exists(base + ".rid"));
    std::string left;
    if (std::filesystem::exists(folder))
        for (const auto& f : std::filesystem::directory_iterator(folder)) left += f.path().filename().string() + " ";
    EXPECT_FALSE(std::filesystem::exists(folder)) << folder << ": " << left;
    EXPECT_EQ(entryOfT(), nullptr);
}

// The registration as a message reader lives as long as the message file
// handle it was made for: a series opened again replaces the kept handle
// and ends the first series' registration with it, the call that ends the
// stream ends the second, and a call that opened nothing ends no other
// reader's registration. A clean-up on the thread of an open series closes
// its handle and so does not wait for itself.
TEST_P(LoadQuery, ASeriesOpenedAgainEndsItsFirstRegistrationAndACallThatOpenedNothingEndsNone) {
    stoppedLoad(700, 3);
    const std::string base = baseOfT();
    SQLU_LOAD_LIST_ELEM* entry = runningEntry(0, 0);
    ASSERT_NE(entry, nullptr);
    auto readers = [&] { return entry->messageReaders; };
    harness_->run([&](sqle_agent_privatecb*) {
        auto call = [&](uint16_t flags, uint16_t wanted = 5) {
            QueryRequest q("KVTOWNER.T");
            q.flags = flags;
            q.wanted = wanted;
            EXPECT_EQ(q.run(), 0u) << q.ca.sqlcode << " " << tokensOf(q.ca);
            return q.wanted;
        };
        EXPECT_GT(call(0x01), 0);
        EXPECT_EQ(readers(), 1);
        EXPECT_GT(call(0x01), 0) << "the series opened again";
        EXPECT_EQ(readers(), 1) << "one registration: the first ended with its handle";
        int calls = 0;
        while (call(0, 20) > 0) ASSERT_LT(++calls, 100);
        EXPECT_EQ(readers(), 0) << "the call that ends the stream ends the registration";
        // Another reader's registration: a call that opened nothing leaves it.
        entry->messageReaders = 1;
        EXPECT_EQ(call(0), 0);
        EXPECT_EQ(readers(), 1);
        entry->messageReaders = 0;
    });
    // An open series, then the clean-up on the same thread: no wait for a
    // reader that is the clean-up's own thread.
    entry->flags = SQLU_LLST_KEEP;
    for (const char* suffix : {".CT1", ".CT2", ".min"}) std::filesystem::remove(base + suffix);
    datautiltest::DiagCapture diag;
    harness_->run([&](sqle_agent_privatecb*) {
        QueryRequest open("KVTOWNER.T");
        open.flags = 0x01;
        open.wanted = 5;
        EXPECT_EQ(open.run(), 0u) << open.ca.sqlcode;
        EXPECT_EQ(readers(), 1);
        QueryRequest clean("KVTOWNER.T");
        clean.flags = uint16_t(0x20 | 0x04);
        clean.wanted = 0;  // no messages: the call ends the stream at once
        EXPECT_EQ(clean.run(), 0u) << clean.ca.sqlcode << " " << tokensOf(clean.ca);
    });
    for (const auto& e : diag.entries())
        EXPECT_EQ(e.body.find("Access to msgfile timeout!"), std::string::npos) << "the clean-up waited";
    EXPECT_FALSE(std::filesystem::exists(base + ".msg"));
    EXPECT_EQ(entryOfT(), nullptr);
}

// Request code 41 answers by reference: the message parameters point at
// the slots of the agent's message area, which hold what a normal query
// copies out, and the caller's own slots are left alone; bit 0x1 of the
// agent's UC interface flag word is cleared. The normal query (23) copies.
TEST_P(LoadQuery, RequestCode41PointsTheMessageParametersAtTheAgentsMessageArea) {
    stoppedLoad(700, 3);
    harness_->run([&](sqle_agent_privatecb* agent) {
        QueryRequest copied("KVTOWNER.T");
        copied.flags = uint16_t(0x01 | 0x08);
        copied.wanted = 9;
        ASSERT_EQ(copied.run(), 0u) << copied.ca.sqlcode;
        ASSERT_EQ(copied.wanted, 9);
        EXPECT_EQ(copied.r->triplet[6].data, static_cast<void*>(&copied.slots[0]));
        agent->uc.flags |= SQLUQ_UC_FLAG_BY_REFERENCE;
        QueryRequest byReference("KVTOWNER.T", SQLUQ_REQUEST_BY_REFERENCE);
        byReference.flags = uint16_t(0x01 | 0x08);
        byReference.wanted = 9;
        ASSERT_EQ(byReference.run(), 0u) << byReference.ca.sqlcode;
        ASSERT_EQ(byReference.wanted, 9);
        EXPECT_EQ(agent->uc.flags & SQLUQ_UC_FLAG_BY_REFERENCE, 0u);
        const auto* area = reinterpret_cast<const sqlca*>(sqlo_get_static_data()->messageArea);
        for (int i = 0; i < 20; ++i) {
            SCOPED_TRACE(i);
            const sqle_kvtra_triplet& t = byReference.r->triplet[6 + i];
            ASSERT_EQ(t.data, static_cast<const void*>(&area[i]));
            EXPECT_EQ(t.length, sizeof(sqlca));
            const sqlca& got = *static_cast<const sqlca*>(t.data);
            if (i < 9) EXPECT_EQ(messageOf(got), messageOf(copied.slots[i]));
            else EXPECT_EQ(got.sqlcode, 0);
            EXPECT_EQ(byReference.slots[i].sqlcode, 0) << "the caller's own slot is not written";
        }
    });
}

// The table state (parameter 40) from the descriptor's flag words, as one
// table of cases over T's fixed descriptor; a table the catalog does not
// know is 0x8.
TEST_P(LoadQuery, TheTableStateBitsFollowTheDescriptorsFlags) {
    harness_->run([&](sqle_agent_privatecb* agent) {
        SQLD_TCB* t = nullptr;
        ASSERT_EQ(sqldFixTCB(agent, pool_, table_, 0, 0, &t), 0);
        const uint32_t flags = t->flags, flags2 = t->flags2, metaRoot = t->metaRoot;
        struct Case {
            uint32_t flags, flags2, metaRoot, state;
        } cases[] = {
            {0x2, 0, 0, 0x1},           {0, 0x2, 0, 0x2},          {0x8, 0, 0, 0x40},
            {0x8, 0x2, 0, 0x2},         {0x40, 0, 0, 0x4},         {0x4000, 0, 0, 0x10},
            {0x80, 0, 0, 0x80},         {0x80000, 0, 0, 0x100},    {0x100000, 0, 0, 0x200},
            {0, 0, 7, 0x400},           {0x200, 0, 7, 0},          {0x2 | 0x40 | 0x80, 0, 7, 0x1 | 0x4 | 0x80 | 0x400},
            {0, 0, 0, 0},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << std::hex << c.flags << " " << c.flags2 << " " << c.metaRoot);
            t->flags = c.flags;
            t->flags2 = c.flags2;
            t->metaRoot = c.metaRoot;
            EXPECT_EQ(sqluqFixTableTCB(agent, pool_, table_), c.state);
        }
        // Through the request: parameter 40.
        t->flags = 0x4000;
        t->flags2 = 0;
        t->metaRoot = 0;
        QueryRequest q("KVTOWNER.T");
        (void)q.run();
        EXPECT_EQ(q.words[12], 0x10u);
        t->flags = flags;
        t->flags2 = flags2;
        t->metaRoot = metaRoot;
        (void)sqldUnfixTCB(agent, t);
        EXPECT_EQ(sqluqFixTableTCB(agent, pool_, uint16_t(table_ + 200)), 0x8u);
    });
}

TEST(LoadQueryNames, ATemporaryFilesNameGivesItsIdsOnlyWithDecimalDigits) {
    struct Case {
        const char* name;
        int taken;
        uint16_t pool, table;
    } cases[] = {
        {"LFB00004.L0000001.kvtutmp", 1, 4, 1},
        {"LFB65535.L0065535.kvtutmp", 1, 65535, 65535},
        {"LFB0000A.L0000001.kvtutmp", 0, 0, 0},   // a hexadecimal digit
        {"LFB00004.L00 0001.kvtutmp", 0, 0, 0},   // a blank among the digits
        {"LFB00004.X0000001.kvtutmp", 0, 0, 0},   // no 'L' at 9
        {"LFB00004.L0000001.kvtutmq", 0, 0, 0},
        {"LFB00004.L0000001.kvtutmp1", 0, 0, 0},  // 26 characters
        {"LFB99999.L0000001.kvtutmp", 0, 0, 0},   // past a table space id
        {"", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint16_t pool = 0, table = 0;
        EXPECT_EQ(sqluqParseLfbName(c.name, &pool, &table), c.taken);
        EXPECT_EQ(pool, c.pool);
        EXPECT_EQ(table, c.table);
    }
}

INSTANTIATE_TEST_SUITE_P(Sms, LoadQuery, ::testing::Values(false));

}  // namespace
