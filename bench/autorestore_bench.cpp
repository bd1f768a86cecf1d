// The automatic incremental restore beside the same chain restored image by
// image: a database of about 256 MB (SMS tables) backed up as a full image
// and four deltas with rows changed between them; each round restores the
// last delta automatically through sqludrsa_route_in (one request: the
// target, the history scan and matrix, then the images oldest first) and,
// beside it, runs the restores that a user would issue for the same chain
// one after another (the target, then each image as a table-space restore
// of the ".BRI"'s table spaces), in alternating rounds. Then a history scan
// of 10,000 entries through sqluhgne_route_in beside sqluhScanNext called
// directly, in alternating rounds on one agent. Prints min/median/max of
// each and the ratios (goals: the automatic chain at least 0.95 of the
// single restores, the route-in scan at least 0.9 of the direct one).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "TestDataSources.h"
#include "restoreentryrig.h"
#include "sqluhist.h"
#include "sqluhops.h"

namespace {

using namespace restoretest;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kIncremental = 0x10, kDelta = 0x30, kAutomatic = 0x100;
constexpr int kRounds = 5, kTables = 4, kEntries = 10000;

double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

struct Spread {
    std::vector<double> v;
    double median() const {
        std::vector<double> s = v;
        std::sort(s.begin(), s.end());
        return s[s.size() / 2];
    }
    double min() const { return *std::min_element(v.begin(), v.end()); }
    double max() const { return *std::max_element(v.begin(), v.end()); }
};

void report(const char* what, const Spread& ours, const Spread& base, double goal) {
    std::printf("%s: ours %.3f/%.3f/%.3f s, baseline %.3f/%.3f/%.3f s (min/median/max); "
                "ratio (baseline/ours, median) %.3f, goal %.2f\n",
                what, ours.min(), ours.median(), ours.max(), base.min(), base.median(), base.max(),
                base.median() / ours.median(), goal);
}

class AutoRestoreBench : public RestoreRig {
protected:
    void SetUp() override {
        Database::SetUp();
        std::string ddlText;
        for (int t = 0; t < kTables; ++t)
            ddlText += "CREATE TABLESPACE S" + std::to_string(t) + " MANAGED BY SYSTEM USING ('s" + std::to_string(t) +
                       "');\nCREATE TABLE APP.T" + std::to_string(t) + " (A INTEGER NOT NULL, B VARCHAR(200)) IN S" +
                       std::to_string(t) + ";\n";
        ddl(ddlText);
        const int rowsPerTable = std::getenv("BENCH_AUTORESTORE_ROWS") ? std::atoi(std::getenv("BENCH_AUTORESTORE_ROWS"))
                                                                        : 330000;
        for (int t = 0; t < kTables; ++t) rows("APP.T" + std::to_string(t), rowsPerTable, 180);
    }
    void touch(int table, int seed) {
        harness_.reset();
        tool({"touch", folder_, "APP.T" + std::to_string(table), "2000", "--seed", std::to_string(seed)});
        open();
    }
    RestoreRequest request(uint32_t action, const std::string& stamp, const std::vector<std::string>& from,
                           uint32_t type, const std::vector<std::string>& spaces = {}) {
        RestoreRequest q(action, stamp, from);
        q.set(12, SQLE_KVTRA_U32_IN, word(type));
        if (!spaces.empty()) {
            std::vector<uint8_t> list(spaces.size() * 24, 0);
            for (size_t i = 0; i < spaces.size(); ++i) std::memcpy(list.data() + i * 24 + 4, spaces[i].data(), spaces[i].size());
            q.set(17, SQLE_KVTRA_U32_IN, word(uint32_t(spaces.size())));
            q.set(18, SQLE_KVTRA_INPUT, list);
        }
        return q;
    }
    int32_t run(RestoreRequest& q) {
        hooks();
        (void)harness_->utility(SQLE_REQUEST_RESTORE, q.t);
        return q.status();
    }
};

TEST_F(AutoRestoreBench, TheChainAndTheScan) {
    open();
    const std::vector<std::string> to = folders(scratch_.folder("chain"), 1);
    std::vector<std::string> images{backUp(to, 0)};
    for (int i = 1; i < 5; ++i) {
        touch(i % kTables, i);
        images.push_back(backUp(to, kDelta));
    }
    for (const std::string& s : images) ASSERT_EQ(s.size(), 14u);
    std::vector<std::string> spaces{"SYSCATSPACE", "TEMPSPACE1", "USERSPACE1"};
    for (int t = 0; t < kTables; ++t) spaces.push_back("S" + std::to_string(t));
    Spread automatic, single;
    for (int round = 0; round < kRounds; ++round) {
        for (bool autoFirst : {round % 2 == 0, round % 2 != 0}) {
            // A ".BRI" the last chain left is taken away first (not timed).
            RestoreRequest abort = request(SQLUD_ACTION_ABORT_INCREMENTAL, images.back(), to, kIncremental);
            (void)run(abort);
            auto start = Clock::now();
            if (autoFirst) {
                RestoreRequest q = request(SQLUD_ACTION_NOPROMPT, images.back(), to, kAutomatic | kIncremental);
                ASSERT_EQ(run(q), SQLUD_STATE_COMPLETE) << diagLog();
                automatic.v.push_back(seconds(start));
            } else {
                RestoreRequest target = request(SQLUD_ACTION_NOPROMPT, images.back(), to, kIncremental);
                ASSERT_EQ(run(target), SQLUD_STATE_COMPLETE) << diagLog();
                for (const std::string& stamp : images) {
                    RestoreRequest q = request(SQLUD_ACTION_NOPROMPT, stamp, to, 4 | kIncremental, spaces);
                    ASSERT_EQ(run(q), SQLUD_STATE_COMPLETE) << stamp << " " << diagLog();
                }
                single.v.push_back(seconds(start));
            }
        }
    }
    report("automatic chain of five images", automatic, single, 0.95);

    // 10,000 history entries of a database catalogued by its alias,
    // scanned through the route-in and directly.
    harness_.reset();
    zqtest::odbcFolder();
    setenv("KVT_DEFAULT_STORE", "sqlite", 1);
    sqlca made{};
    ASSERT_EQ(sqlecrea("HISTDB", nullptr, nullptr, nullptr, nullptr, 0, nullptr, &made), 0);
    ASSERT_EQ(made.sqlcode, 0);
    const std::string histFolder = install_->layout().databaseFolder(0, 2) + "/";
    {
        SQLUH_HANDLE* h = nullptr;
        ASSERT_GE(sqluhOpen(&h, histFolder.c_str()), 0);
        char part[18] = "20260101000000001", location[16] = "/images/x", comment[4] = "KVT";
        SQLUH_ENTRY_DATA d{};
        d.objectPart = {part, 18, 0};
        d.location = {location, 16, 0};
        d.comment = {comment, 4, 0};
        d.operation = 'L';
        d.object = 'T';
        d.operationType = 'I';
        d.deviceType = 'L';
        for (int i = 0; i < kEntries; ++i) {
            SQLUH_ENTRY e{};
            e.data = &d;
            ASSERT_EQ(sqluhInsert(h, &e), 0);
        }
        ASSERT_EQ(sqluhClose(&h, 1), 0);
    }
    open();
    hooks_.sqluhops_route_in = reinterpret_cast<void*>(sqluhops_route_in);
    Spread routed, direct;
    harness_->run([&](sqle_agent_privatecb*) {
        for (int round = 0; round < kRounds; ++round) {
            for (bool viaRouteIn : {round % 2 == 0, round % 2 != 0}) {
                uint32_t most = 0;
                uint16_t count = 0, handle = 0;
                sqlca ca{};
                ASSERT_EQ(sqluhOpenScan("HISTDB", nullptr, nullptr, &most, &count, &handle, 0, &ca), 0) << ca.sqlcode;
                int read = 0;
                const auto start = Clock::now();
                if (viaRouteIn) {
                    std::vector<uint8_t> record(SQLUH_INFO_SIZE + 8 * 20, 0);
                    const uint16_t capacity = 8;
                    std::memcpy(record.data() + 12, &capacity, 2);
                    std::vector<uint64_t> memory((sizeof(sqle_kvtra) + 6 * sizeof(sqle_kvtra_triplet) + 7) / 8);
                    auto* r = reinterpret_cast<sqle_kvtra*>(memory.data());
                    kvtRequestInit(r, SQLE_REQUEST_HISTORY_NEXT, 6);
                    sqlca reply{};
                    r->triplet[0] = {sizeof reply, SQLE_KVTRA_SQLCA, &reply};
                    for (int k = 1; k < 6; ++k) r->triplet[k] = {0, SQLE_KVTRA_TEXT_IN, nullptr};
                    r->triplet[4] = {2, SQLE_KVTRA_U16_IN, &handle};
                    r->triplet[5] = {uint32_t(record.size()), SQLE_KVTRA_INPUT | SQLE_KVTRA_OUTPUT, record.data()};
                    while (sqluhgne_route_in(r) == 0) ++read;
                } else {
                    SQLUH_ENTRY_DATA* data = nullptr;
                    ASSERT_EQ(sqluhAllocEntryData(&data, nullptr, 8, 0, 0), 0);
                    while (sqluhScanNext(handle, 0, data, &ca, 1, 1) == 0) ++read;
                    sqluhFreeEntryData(&data);
                }
                (viaRouteIn ? routed : direct).v.push_back(seconds(start));
                ASSERT_EQ(read, kEntries);
                ASSERT_EQ(sqluhCloseScan(handle, &ca), 0);
            }
        }
    });
    report("history scan of 10,000 entries through the route-in", routed, direct, 0.9);
    sqlca dropped{};
    (void)sqledrpd_api("HISTDB", "", &dropped);
    unsetenv("KVT_DEFAULT_STORE");
}

}  // namespace
