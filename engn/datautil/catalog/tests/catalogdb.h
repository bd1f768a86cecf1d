// A page-store database of the test's own through the engine harness, its
// tables made by DDL, and a load request descriptor for a table of it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "KvtEngineHarness.h"
#include "LdReqDesc.h"
#include "ScratchFolder.h"
#include "catalogtestutil.h"
#include "cfgfile.h"
#include "kvtcatalog.h"
#include "sqluTableInfo.h"

namespace cattest {

class CatalogDatabase : public ::testing::Test {
protected:
    void SetUp() override { harness_ = std::make_unique<zqtest::KvtEngineHarness>(scratch_.folder("db")); }
    void TearDown() override { harness_.reset(); }
    void ddl(const std::string& statement) {
        sqlca ca{};
        ASSERT_EQ(kvtCatalogExecute(harness_->database().catalog, "KVTOWNER", statement.c_str(), &ca), 0)
            << statement << ": " << ca.sqlcode;
    }
    // The database again with LOCKTIMEOUT `seconds` (and LOGRETAIN when
    // `retain`) in its configuration.
    void reconfigure(int seconds, bool retain = false) {
        harness_->crash([&] {
            kvt::inst::ConfigBlock cfg(kvt::inst::ConfigScope::Database);
            ASSERT_EQ(cfg.set("LOCKTIMEOUT", std::to_string(seconds)), 0);
            const uint16_t logRetain = retain ? 1 : 0;
            ASSERT_EQ(cfg.setBinary(kvt::inst::SQLF_DBTN_LOGRETAIN, &logRetain, sizeof logRetain), 0);
            ASSERT_EQ(kvt::inst::writeConfig(scratch_.path().string() + "/db/NODE0000/db.cfg", cfg), 0);
        });
        ASSERT_EQ(harness_->openCode(), 0);
    }
    void setLockTimeout(int seconds) { reconfigure(seconds); }
    // A descriptor in `pool` with the table's names and an empty catalog
    // information.
    static LdReqDesc* descriptor(Pool& p, const char* table, const char* schema = "KVTOWNER") {
        auto* d = p.make<LdReqDesc>();
        EXPECT_EQ(d->reset(p.pool, 0), 1);
        EXPECT_EQ(d->createTableInfo(), 0);
        EXPECT_EQ(d->createMembers(), 0);
        d->table = copy(p, table);
        d->schema = copy(p, schema);
        d->namesOwned = 1;
        return d;
    }
    static char* copy(Pool& p, const char* text) {
        void* b = nullptr;
        EXPECT_EQ(sqlogmblk(p.pool, strlen(text) + 1, 0, &b), 0);
        memcpy(b, text, strlen(text) + 1);
        return static_cast<char*>(b);
    }
    zqtest::ScratchFolder scratch_{"catalogdb"};
    std::unique_ptr<zqtest::KvtEngineHarness> harness_;
};

// The sqlca's tokens.
inline std::vector<std::string> tokens(const sqlca& ca) {
    std::vector<std::string> out;
    std::string t;
    for (int i = 0; i < ca.sqlerrml && i < int(sizeof ca.sqlerrmc); ++i) {
        if (ca.sqlerrmc[i] == char(0xFF)) {
            out.push_back(t);
            t.clear();
        } else {
            t += ca.sqlerrmc[i];
        }
    }
    if (!t.empty() || ca.sqlerrml > 0) out.push_back(t);
    return out;
}

}  // namespace cattest
