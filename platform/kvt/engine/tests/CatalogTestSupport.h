// Test support of the catalog's tests: a page-store database of the test's
// own (kvtCatalogCreateDatabase), opened as the engine opens it (page
// store, data manager, catalog), statements run through the executor, and a
// restart.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StorageTestSupport.h"
#include "kvtcatalog.h"
#include "sqlp.h"

namespace cattest {

inline sqle_agent_privatecb* agent(int n) {
    static char agents[8];
    return reinterpret_cast<sqle_agent_privatecb*>(&agents[n]);
}

// An SQL code with its tokens, as a statement's sqlca gives them.
struct Outcome {
    int32_t code = 0;
    std::vector<std::string> tokens;
};

class CatalogTest : public ::testing::Test {
protected:
    void SetUp() override {
        kvtFaultReset();
        sqltSetDiagPath(scratch_.path().c_str());
        folder_ = scratch_.folder("db");
        ASSERT_EQ(kvtCatalogCreateDatabase(folder_.c_str(), "KVTOWNER"), 0);
        open();
    }
    void TearDown() override {
        close();
        kvtFaultReset();
        sqltSetDiagPath(nullptr);
    }
    // Opens the database as the engine does; the code of the first step that fails.
    int tryOpen() {
        if (int rc = kvtStorageOpen(folder_.c_str(), &globals_)) return rc;
        if (int rc = sqldOpenDatabase(folder_.c_str(), globals_, &dm_)) return rc;
        if (int rc = sqldInitAgent(agent(0), dm_)) return rc;
        if (int rc = sqldInitAgent(agent(1), dm_)) return rc;
        if (withLog_) {
            if (int rc = kvtLogOpen(dm_)) return rc;
            logOpen_ = true;
        }
        return kvtCatalogOpen(dm_, &catalog_);
    }
    void open() { ASSERT_EQ(tryOpen(), 0); }
    void close() {
        if (catalog_) kvtCatalogClose(catalog_);
        catalog_ = nullptr;
        if (logOpen_) {
            EXPECT_EQ(kvtLogClose(dm_), 0);
        }
        logOpen_ = false;
        if (dm_) {
            sqldTermAgent(agent(0));
            sqldTermAgent(agent(1));
            EXPECT_EQ(sqldCloseDatabase(dm_), 0);
        }
        dm_ = nullptr;
        if (globals_) {
            EXPECT_EQ(kvtStorageClose(globals_), 0);
        }
        globals_ = nullptr;
    }
    void restart() {
        close();
        open();
    }

    Outcome run(const std::string& statement, const std::string& authid = "tester") {
        sqlca ca{};
        Outcome o;
        o.code = kvtCatalogExecute(catalog_, authid.c_str(), statement.c_str(), &ca);
        EXPECT_EQ(o.code, ca.sqlcode) << statement;
        const std::string tokens(ca.sqlerrmc, size_t(std::max<int16_t>(0, ca.sqlerrml)));
        std::string token;
        for (char c : tokens) {
            if (c != SQLCA_TOKEN_SEPARATOR) {
                token += c;
                continue;
            }
            o.tokens.push_back(token);
            token.clear();
        }
        if (!token.empty()) o.tokens.push_back(token);
        return o;
    }
    void ok(const std::string& statement) {
        const Outcome o = run(statement);
        ASSERT_EQ(o.code, 0) << statement << (o.tokens.empty() ? "" : " (" + o.tokens[0] + ")");
    }
    // The pool and table id of a table; false when the catalog has none.
    bool find(const std::string& schema, const std::string& name, uint16_t* pool, uint16_t* table) {
        KVT_CATALOG_SNAPSHOT* s = nullptr;
        EXPECT_EQ(kvtCatalogSnapshotTake(catalog_, &s), 0);
        const int rc = kvtCatalogSnapshotFind(s, schema.c_str(), name.c_str(), pool, table);
        kvtCatalogSnapshotRelease(s);
        return rc == 0;
    }
    std::string diagLog() const {
        std::ifstream in(scratch_.file("kvtdiag.log"), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    zqtest::ScratchFolder scratch_{"kvtcatalog"};
    std::string folder_;
    SQLB_GLOBALS* globals_ = nullptr;
    SQLD_DATABASE* dm_ = nullptr;
    KVT_CATALOG* catalog_ = nullptr;
    bool withLog_ = false;  // the database opens with its log: DDL runs in units of work
    bool logOpen_ = false;
};

}  // namespace cattest
