// The server's definition test over a real data source, with the library
// loaded by name by the harness that plays the federated engine: the probe
// on a remote server without the probe's table, and a remote server that
// lacks the CLI packages.
#include <gtest/gtest.h>

#include "DrdaTesting.h"
#include "Harness.h"
#include "clitesting.h"
#include "kvtfault.h"
#include "targetpaths.h"

namespace drdatest {
namespace {

using kvt::qg::Harness;
using kvt::qg::Step;

class DrdaServerInit : public DrdaTest {
protected:
    Step define(Harness& harness, const std::string& name) {
        return harness.createServer(name, "KVT/LINUX", "9.7.0", {{"DBNAME", db.dataSource()}},
                                    std::make_pair(db.user(), db.password()));
    }
    kvtclitest::CliDatabase db;
};

TEST_F(DrdaServerInit, TheProbeOfADefinitionPassesWithoutItsTable) {
    Harness harness(DRDAWRAP_DIR);
    ASSERT_TRUE(harness.loadWrapper("libdrdawrap.so").ok());
    const Step server = define(harness, "SRV");
    EXPECT_TRUE(server.ok()) << server.rc << " " << server.tokens();
    const std::vector<std::string> prepared = recorded("SQLPrepare");
    ASSERT_EQ(prepared.size(), 1u);
    EXPECT_EQ(prepared[0], "SELECT 1 FROM VXK_KVTRAPREP");
    EXPECT_EQ(recorded("SQLDriverConnect").size(), 1u);

    // The agent's own connection through the user mapping, then its end.
    kvt::qg::setAuthorizationId("AGENT1");
    ASSERT_TRUE(harness.createUserMapping("SRV", "AGENT1", {{"REMOTE_AUTHID", db.user()},
                                                            {"REMOTE_PASSWORD", db.password()}})
                    .ok());
    const Step connected = harness.connect("SRV");
    EXPECT_TRUE(connected.ok()) << connected.rc << " " << connected.tokens();
    EXPECT_TRUE(harness.commit("SRV").ok());
    EXPECT_TRUE(harness.endUnitOfWork().ok());
    std::string leak;
    EXPECT_TRUE(harness.finish(&leak).ok()) << leak;
    kvt::qg::setAuthorizationId("");
}

TEST_F(DrdaServerInit, MissingPackagesRefuseTheDefinition) {
    Harness harness(DRDAWRAP_DIR);
    ASSERT_TRUE(harness.loadWrapper("libdrdawrap.so").ok());
    kvtFaultFailCli("SQLPrepare", 1, "51002", -805, 1);
    const Step server = define(harness, "SRV");
    // The data source is no store database of ours: its bind fails.
    EXPECT_EQ(server.rc, drda::kErrorRaised);
    EXPECT_TRUE(server.error.sqlcode == -805 || server.error.sqlcode == -4970 || server.error.sqlcode == -1024)
        << server.error.sqlcode << " " << server.tokens();
    std::string leak;
    EXPECT_TRUE(harness.finish(&leak).ok()) << leak;
}

TEST_F(DrdaServerInit, AWrongPasswordFailsTheDefinition) {
    if (db.backend() == zqtest::Backend::SQLite) GTEST_SKIP() << "SQLite checks no log-on";
    Harness harness(DRDAWRAP_DIR);
    ASSERT_TRUE(harness.loadWrapper("libdrdawrap.so").ok());
    const Step server = harness.createServer("SRV", "KVT/LINUX", "9.7.0", {{"DBNAME", db.dataSource()}},
                                             std::make_pair(db.user(), db.password() + "x"));
    EXPECT_FALSE(server.ok());
    EXPECT_EQ(server.error.sqlcode, -1822) << server.tokens();
    EXPECT_EQ(server.tokens().find(db.password()), std::string::npos);
    std::string leak;
    EXPECT_TRUE(harness.finish(&leak).ok()) << leak;
}

}  // namespace
}  // namespace drdatest
