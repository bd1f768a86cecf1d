// The package bind of the server's definition test on a store database of
// a test instance (SQLite, or PostgreSQL in that leg): a probe that finds
// the CLI packages missing binds the installed list "@kvtcli.lst" and the
// definition passes with the packages in the database's catalog; a bind
// that fails refuses the definition with 0x80260160.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "DrdaTesting.h"
#include "StoreTesting.h"
#include "kvtfault.h"
#include "targetpaths.h"

namespace drdatest {
namespace {

namespace fs = std::filesystem;

class DrdaPackageBind : public DrdaTest {
protected:
    static constexpr const char* kAlias = "DRDADB";

    void SetUp() override {
        DrdaTest::SetUp();
        ASSERT_EQ(kvtapptest::sqlcodeOf([](sqlca* ca) {
                      return sqlecrea(kAlias, kAlias, nullptr, nullptr, nullptr, 0, nullptr, ca);
                  }),
                  0);
        // The installation's bind files of the CLI.
        bnd = store.install().install() + "/bnd";
        fs::create_directories(bnd);
        for (const auto& entry : fs::directory_iterator(CLI_BND_DIR))
            fs::copy_file(entry.path(), bnd / entry.path().filename());
        sqltSetDiagPath(diag.path().c_str());
    }
    void TearDown() override {
        kvtFaultReset();
        DrdaTest::TearDown();
    }
    // The definition of a server over the store database, with a remote log-on.
    int define(const std::string& name) {
        std::string authid = "drdauser", password = "drdapass";
        if (store.backend() == zqtest::Backend::PostgreSQL) {
            const zqtest::PostgresServer pg = zqtest::postgresServer();
            authid = pg.user;
            password = pg.password;
        }
        int rc = 0;
        wrapper.server(name, "KVT/LINUX", "9.7.0", {{"DBNAME", kAlias}}, &rc, authid, password);
        return rc;
    }
    std::string packages() {
        kvtstoretest::CliConnection c;
        EXPECT_TRUE(SQL_SUCCEEDED(c.connect(kAlias)));
        return c.rows("SELECT PKGNAME, UNIQUE_ID FROM SYSCAT.PACKAGES WHERE PKGSCHEMA = 'NULLID' ORDER BY PKGNAME");
    }

    kvtstoretest::StoreInstance store;
    fs::path bnd;
    Wrapper wrapper;
};

TEST_F(DrdaPackageBind, MissingPackagesAreBoundAndTheDefinitionPasses) {
    EXPECT_EQ(packages(), "");
    kvtFaultFailCli("SQLPrepare", 1, "51002", -805, 1);
    EXPECT_EQ(define("SRV"), 0) << takeError().tokens;
    EXPECT_EQ(packages(), "KVTCLIS1|KVTC0801\nKVTCLIS2|KVTC0802\n");
    EXPECT_EQ(takeError().sqlcode, 0) << "the probe's -805 is forgotten after the bind";
}

TEST_F(DrdaPackageBind, ABindThatFailsRefusesTheDefinition) {
    struct Case {
        const char* what;
        const char* list;  // the list's text; null: no list
    };
    int servers = 0;
    for (const Case& c : {Case{"no list", nullptr}, Case{"a list naming a missing file", "kvtclis9.bnd\n"}}) {
        SCOPED_TRACE(c.what);
        fs::remove(bnd / "@kvtcli.lst");
        if (c.list) std::ofstream(bnd / "@kvtcli.lst") << c.list;
        kvtFaultFailCli("SQLPrepare", 1, "51002", -805, 1);
        EXPECT_EQ(define("SRV" + std::to_string(++servers)), drda::kErrorRaised);
        EXPECT_EQ(takeError().sqlcode, -4970) << "the bind's own error stands";
        EXPECT_EQ(packages(), "");
    }
}

}  // namespace
}  // namespace drdatest
