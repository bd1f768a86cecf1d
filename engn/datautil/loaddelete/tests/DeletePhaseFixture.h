// Test support of the delete phase and the load query: a database with the
// unique-indexed table T of the table-load fixture, exception tables, loads
// through the table driver on a real agent, scans, the engine's checker.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "DriverLoad.h"
#include "LoadTableFixture.h"
#include "forkedchildren.h"
#include "kvtfault.h"
#include "programrun.h"
#include "sqldlob.h"
#include "sqluldel.h"
#include "sqluloadindex.h"
#include "sqlulridder.h"
#include "sqluvtld.h"
#include "targetpaths.h"

namespace deletetest {

using loadtabletest::LoadTableTest;

inline std::string tokensOf(const sqlca& ca) { return std::string(ca.sqlerrmc, size_t(std::max<int16_t>(0, ca.sqlerrml))); }

// Line i has key 1000 + i, except every 7th line, which repeats the key of
// the line 3 before it.
inline std::string inputOf(int rows) {
    std::string text;
    for (int i = 0; i < rows; ++i) {
        const int key = i % 7 == 6 ? 1000 + i - 3 : 1000 + i;
        text += std::to_string(key) + ",\"r" + std::to_string(i) + "\"\n";
    }
    return text;
}
inline bool repeats(int line) { return line % 7 == 6; }


class DeletePhaseLoad : public LoadTableTest {
protected:
    void SetUp() override {
        LoadTableTest::SetUp();
        open();
        makeTable(true, 0);
    }
    void exceptionTable(const std::string& extra, const std::string& name = "E") {
        ddl("CREATE TABLE " + name + " (C1 INTEGER NOT NULL, C2 VARCHAR(20)" + extra + ") IN TS");
        KVT_CATALOG_SNAPSHOT* snap = nullptr;
        ASSERT_EQ(kvtCatalogSnapshotTake(harness_->database().catalog, &snap), 0);
        ASSERT_EQ(kvtCatalogSnapshotFind(snap, "KVTOWNER", name.c_str(), &excPool_, &excTable_), 0);
        kvtCatalogSnapshotRelease(snap);
    }
    uint32_t load(sqle_agent_privatecb* agent, const std::string& file, char action, sqlca& ca,
                  int16_t mode = SQLU_LDMODE_NEW, uint16_t indexingMode = 0, char restartPhase = 0) {
        loadtabletest::DriverLoad l;
        l.pool = uint16_t(pool_);
        l.tableId = uint16_t(table_);
        l.action = action;
        l.file = file;
        l.mode = mode;
        l.restartPhase = restartPhase ? restartPhase : mode == SQLU_LDMODE_NEW ? ' ' : action == 'T' ? 'L' : 'A';
        l.indexingMode = indexingMode;
        l.exceptionPool = uint16_t(excPool_);
        l.exceptionTable = uint16_t(excTable_);
        return loadtabletest::runDriverLoad(agent, l, ca);
    }
    // Each row of a table by the line its C2 names ("r<line>"), its columns as text.
    std::map<int, std::vector<sqlz_value>> scan(sqle_agent_privatecb* agent, uint16_t pool, uint16_t table,
                                                std::vector<std::vector<uint8_t>>& keep) {
        std::map<int, std::vector<sqlz_value>> out;
        SQLD_TCB* tcb = nullptr;
        EXPECT_EQ(sqldFixTCB(agent, pool, table, 0, 0, &tcb), 0);
        if (!tcb) return out;
        SQLD_SCAN* s = nullptr;
        EXPECT_EQ(sqldScanOpen(agent, tcb, SQLD_SCAN_NO_LOCK, SQLD_NO_RID, &s), 0);
        for (SQLD_ROW r{}; s && sqldRowFetch(s, &r) == 0;) {
            keep.emplace_back(r.record, r.record + r.length);
            std::vector<sqlz_value> v(tcb->columnCount);
            EXPECT_EQ(sqldRowToValues(tcb, keep.back().data(), r.length, v.data(), tcb->columnCount), 0);
            const std::string c2(static_cast<const char*>(v[1].data), size_t(v[1].length));
            out[std::stoi(c2.substr(1))] = v;
        }
        if (s) (void)sqldmclo(s);
        (void)sqldUnfixTCB(agent, tcb);
        return out;
    }
    zqtest::ProgramEnd kvteng(const std::vector<std::string>& args) {
        std::vector<std::string> all = {KVTENG_PROGRAM};
        all.insert(all.end(), args.begin(), args.end());
        return zqtest::ProgramRun(scratch_, "kvteng").run(all, {});
    }
    // The messages of the load's message files under the database: (sqlcode, tokens).
    std::vector<std::pair<int32_t, std::string>> messages() {
        std::vector<std::pair<int32_t, std::string>> out;
        for (const auto& f : std::filesystem::recursive_directory_iterator(db_)) {
            if (f.path().extension() != ".msg") continue;
            std::ifstream in(f.path(), std::ios::binary);
            sqlca ca{};
            while (in.read(reinterpret_cast<char*>(&ca), sizeof ca)) out.emplace_back(ca.sqlcode, tokensOf(ca));
        }
        return out;
    }
    // The table keeps the earliest row of each key, the exception table
    // holds the others once each, and the index passes the engine's check.
    void expectOneRowPerKey(int rows, int repeated, size_t exceptionColumns) {
        harness_.reset();
        open();
        harness_->run([&](sqle_agent_privatecb* agent) {
            std::vector<std::vector<uint8_t>> keep;
            const auto kept = scan(agent, pool_, table_, keep);
            const auto excepted = scan(agent, excPool_, excTable_, keep);
            EXPECT_EQ(kept.size(), size_t(rows - repeated));
            EXPECT_EQ(excepted.size(), size_t(repeated));
            for (const auto& [line, v] : kept) EXPECT_FALSE(repeats(line)) << line;
            for (const auto& [line, v] : excepted) {
                ASSERT_TRUE(repeats(line)) << line;
                ASSERT_EQ(v.size(), exceptionColumns);
                if (exceptionColumns > 2) EXPECT_FALSE(v[2].flags & SQLZ_VALUE_NULL) << "the load's time stamp";
                if (exceptionColumns > 3) EXPECT_FALSE(v[3].flags & SQLZ_VALUE_NULL) << "the violation text";
            }
        });
        harness_.reset();
        const zqtest::ProgramEnd check = kvteng({"check-index", db_ + "/NODE0000", "KVTOWNER.T"});
        EXPECT_EQ(check.status, 0) << check.out.substr(0, 400) << check.err;
        const zqtest::ProgramEnd all = kvteng({"check", db_ + "/NODE0000"});
        EXPECT_EQ(all.status, 0) << all.out.substr(0, 400) << all.err;
        open();
    }
    // The rows of a table.
    size_t rowCount(sqle_agent_privatecb* agent, uint16_t pool, uint16_t table) {
        SQLD_TCB* tcb = nullptr;
        EXPECT_EQ(sqldFixTCB(agent, pool, table, 0, 0, &tcb), 0);
        SQLD_SCAN* sc = nullptr;
        EXPECT_EQ(sqldScanOpen(agent, tcb, SQLD_SCAN_NO_LOCK, SQLD_NO_RID, &sc), 0);
        size_t n = 0;
        for (SQLD_ROW r{}; sc && sqldRowFetch(sc, &r) == 0;) ++n;
        if (sc) (void)sqldmclo(sc);
        (void)sqldUnfixTCB(agent, tcb);
        return n;
    }
    uint32_t tableFlags(sqle_agent_privatecb* agent) {
        SQLD_TCB* tcb = nullptr;
        if (sqldFixTCB(agent, pool_, table_, 0, 0, &tcb)) return ~0u;
        const uint32_t flags = tcb->flags;
        (void)sqldUnfixTCB(agent, tcb);
        return flags;
    }
    // A REPLACE load of `file` killed at `point` on its `pass`-th pass in a
    // child process, restart recovery, then the RESTART (`mode` and restart
    // phase `phase`): the RESTART ends the load, the table out of load
    // pending and the agent idle. The tokens of the last 3509.
    std::string killThenRestart(const std::string& file, const char* point, unsigned pass,
                                    int16_t mode, char phase) {
        std::string last;
        harness_.reset();
        const int status = zqtest::inChild([&] {
            open();
            harness_->run([&](sqle_agent_privatecb* agent) {
                kvtKillPointSet(point, pass);
                sqlca ca;
                (void)load(agent, file, 'R', ca);
            });
            return 4;
        });
        EXPECT_EQ(status, KVT_KILLPOINT_STATUS);
        if (status != KVT_KILLPOINT_STATUS) return last;
        open();  // restart recovery
        harness_->run([&](sqle_agent_privatecb* agent) {
            ASSERT_NE(tableFlags(agent) & SQLD_TCB_LOAD_PENDING, 0u);
            sqlca ca;
            (void)load(agent, file, ' ', ca, mode, 0, phase);
            EXPECT_GE(ca.sqlcode, 0) << ca.sqlcode << " " << tokensOf(ca);
            EXPECT_EQ(tableFlags(agent) & SQLD_TCB_LOAD_PENDING, 0u);
            EXPECT_EQ(agent->utilityState, SQLE_UTILITY_NONE);
        });
        for (const auto& [code, tokens] : messages())
            if (code == 3509) last = tokens;
        return last;
    }
    uint16_t excPool_ = 0, excTable_ = 0;
};

}  // namespace deletetest
