// Connection tests, password change and bind through libkvtcli.so on the
// test's back end, and the LDAP requests' refusal.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "CfgTesting.h"
#include "cfgcodes.h"
#include "cfgtests.h"
#include "sqle.h"

namespace {

using kvtcfgtest::answerOf;
using kvtcfgtest::ListHolder;

bool isSqlite() { return zqtest::testBackend() == zqtest::Backend::SQLite; }

// Whether the bytes of an object hold the text anywhere.
bool holds(const void* object, size_t size, const std::string& text) {
    return memmem(object, size, text.data(), text.size()) != nullptr;
}

class CfgConnTest : public testing::Test {
protected:
    void SetUp() override {
        kvtcfgtest::odbcKindsFolder();
        // A source of the test's own: the process's ODBC folder outlives it.
        static int tests = 0;
        source_ = "CFGT" + std::to_string(++tests);
        if (isSqlite()) {
            zqtest::addDataSource(source_, {{"Driver", zqtest::kSqliteDriver}, {"Database", scratch_.file("test.db")}});
        } else {
            server_ = zqtest::postgresServer();
            zqtest::addDataSource(source_, zqtest::postgresEntries(server_));
        }
    }
    void logOn(cfgCLItest& test, const std::string& user, const std::string& password) const {
        test.setdbAlias(source_.c_str());
        test.setuserID(user.c_str());
        test.setuserPW(password.c_str());
    }
    void logOnAsTheServersUser(cfgCLItest& test) const { logOn(test, server_.user, server_.password); }

    std::string source_;
    zqtest::PostgresServer server_;
    kvtcfgtest::CfgInstance instance_;
    zqtest::ScratchFolder scratch_{"cfgconn"};
};

TEST_F(CfgConnTest, AConnectionIsHeldUntilItsDisconnect) {
    cfgCLItest test;
    logOnAsTheServersUser(test);
    sqlca ca{};
    ASSERT_EQ(test.Connect(&ca), 0) << test.msgString.text();
    EXPECT_NE(test.connection, 0);
    EXPECT_NE(test.handle(), nullptr);
    EXPECT_EQ(ca.sqlcode, 0);
    ASSERT_EQ(test.Connect(&ca), 0);  // a second connect ends the first
    cfgCLItest copy(test);
    EXPECT_EQ(copy.connection, 0);
    EXPECT_STREQ(copy.dbAlias, test.dbAlias);
    EXPECT_EQ(test.Disconnect(&ca), 0);
    EXPECT_EQ(test.connection, 0);
    EXPECT_EQ(test.Disconnect(&ca), 0);

    cfgCLPtest command;
    logOnAsTheServersUser(command);
    ASSERT_EQ(command.Connect(&ca), 0);
    EXPECT_NE(command.connection, 0);
}

TEST_F(CfgConnTest, AFailedConnectGivesTheDriversTextButNeverThePassword) {
    cfgCLItest test;
    const std::string password = "Pw-{x};y=" + std::to_string(getpid());
    logOn(test, isSqlite() ? "" : server_.user, password);
    test.setdbAlias("NOSUCHDS");
    const auto failed = answerOf([&](sqlca* ca) { return test.Connect(ca); });
    EXPECT_LT(failed.rc, 0);
    EXPECT_EQ(failed.ca.sqlcode, failed.rc);
    EXPECT_EQ(test.connection, 0);
    EXPECT_GT(test.msgString.length(), 0);
    EXPECT_FALSE(holds(&failed.ca, sizeof failed.ca, password));
    EXPECT_EQ(std::string(test.msgString.text()).find(password), std::string::npos);
    EXPECT_EQ(std::string(test.msgExpln.text()).find(password), std::string::npos);
    if (!isSqlite()) {  // a wrong password at the right source
        test.setdbAlias(source_.c_str());
        EXPECT_LT(test.Connect(nullptr), 0);
        EXPECT_EQ(std::string(test.msgString.text()).find(password), std::string::npos);
    }
}

TEST_F(CfgConnTest, APasswordIsChangedWhereTheServerHasPasswords) {
    sqlca ca{};
    cfgCLItest test;
    if (isSqlite()) {
        logOn(test, "", "");
        test.setnewPW("newpass");
        EXPECT_EQ(test.Connect(&ca), CFG_RC_NOT_SUPPORTED);
        EXPECT_EQ(ca.sqlcode, CFG_RC_NOT_SUPPORTED);
        EXPECT_NE(test.connection, 0);  // the connection stays for its disconnect
        EXPECT_EQ(test.Disconnect(&ca), 0);
        return;
    }
    // A role of the test's own, whose passwords hold quotes.
    const std::string role = "kvtcfg_pw_" + std::to_string(getpid());
    const std::string first = "first'one", second = "se\"cond'; DROP ROLE x; --";
    zqtest::runStatements(source_, server_.user, server_.password,
                          {"DROP ROLE IF EXISTS " + role, "CREATE ROLE " + role + " LOGIN PASSWORD 'first''one'"});
    logOn(test, role, first);
    test.setnewPW(second.c_str());
    ASSERT_EQ(test.Connect(&ca), 0) << test.msgString.text();
    EXPECT_EQ(test.Disconnect(&ca), 0);
    cfgCLItest again;
    logOn(again, role, second);
    EXPECT_EQ(again.Connect(&ca), 0) << again.msgString.text();
    cfgCLItest old;
    logOn(old, role, first);
    EXPECT_LT(old.Connect(&ca), 0);
    again.Disconnect(&ca);
    zqtest::runStatements(source_, server_.user, server_.password, {"DROP ROLE IF EXISTS " + role});
}

TEST_F(CfgConnTest, OdbcTestsConnectAndTheOtherInterfacesAreNotAvailable) {
    cfgbODBC odbc;
    odbc.setDsn(source_.c_str());
    odbc.setuserID(server_.user.c_str());
    odbc.setuserPW(server_.password.c_str());
    sqlca ca{};
    EXPECT_EQ(odbc.doTestConnect(&ca), 0);
    EXPECT_STREQ(odbc.msgText, "");
    odbc.setDsn("NOSUCHDS");
    EXPECT_LT(odbc.doTestConnect(&ca), 0);
    EXPECT_STRNE(odbc.msgText, "");
    cfgbADO ado;
    cfgbOLEDB oledb;
    EXPECT_EQ(ado.doTestConnect(&ca), CFG_RC_NOT_AVAILABLE);
    EXPECT_EQ(std::string(ca.sqlerrmc, ca.sqlerrml), "ADO");
    EXPECT_EQ(oledb.doTestConnect(&ca), CFG_RC_NOT_AVAILABLE);
    EXPECT_EQ(oledb.doTestConnect(), CFG_RC_NOT_AVAILABLE);
}

TEST_F(CfgConnTest, TheBindFilesOfTheListsAreListedAndEachGetsAMessageLine) {
    const std::string bnd = std::string(getenv("KVT_INSTALL_PATH")) + "/bnd";
    sqlca ca{};
    cfgList<cfgBindFile>* list = nullptr;
    cfgBindUtils utils;
    EXPECT_EQ(getBindUtilsList(&utils, 0, 0, &list, &ca), SQLO_NOT_FOUND);  // no bnd/ folder
    EXPECT_EQ(list, nullptr);
    std::filesystem::create_directories(bnd);
    std::ofstream(bnd + "/kvtubind.lst") << "# utilities\nkvtuexpm.bnd\n+kvtuimpm.bnd\r\n\n";
    std::ofstream(bnd + "/kvtcli.lst") << "kvtclipk.bnd+kvtclist.bnd";
    ASSERT_EQ(getBindUtilsList(&utils, 0, 0, &list, &ca), 0);
    ListHolder<cfgBindFile> files(list);
    std::vector<std::string> names;
    for (cfgBindFile* file = list->first(); file; file = list->next()) names.push_back(std::string(file->list) + ":" + file->name);
    EXPECT_EQ(names, (std::vector<std::string>{"kvtcli.lst:kvtclipk.bnd", "kvtcli.lst:kvtclist.bnd",
                                              "kvtubind.lst:kvtuexpm.bnd", "kvtubind.lst:kvtuimpm.bnd"}));

    cfgbBind bind;
    bind.setListName("kvtubind.lst");
    const std::string messages = instance_.layout().folder() + "/" CFG_BIND_MESSAGE_FILE;
    ASSERT_EQ(bind.Bind(messages.c_str(), &ca), 0);
    EXPECT_EQ(ca.sqlcode, CFG_RC_NOT_BOUND);
    std::ifstream in(messages);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("kvtuexpm.bnd: SQL2043W", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("kvtuimpm.bnd: ", 0), 0u) << lines[1];
    bind.setListName("../secret.lst");
    EXPECT_EQ(bind.Bind(messages.c_str(), &ca), SQLE_RC_PARAMETER_NOT_VALID);
    bind.setListName("none.lst");
    EXPECT_EQ(bind.Bind(messages.c_str(), &ca), SQLO_NOT_FOUND);
}

TEST(CfgLdapRefusal, EveryRequestIsRefusedAndThePasswordNeverKept) {
    const std::string password = "ldap-secret-" + std::to_string(getpid());
    cfgbLDAP request;
    EXPECT_EQ(request.setBindDN("cn=admin"), SQLE_RC_LDAP_NOT_ENABLED);
    EXPECT_EQ(request.setPassword(password.c_str()), SQLE_RC_LDAP_NOT_ENABLED);
    request.setNodeName("NODE1");
    request.setPHostName("hosta");
    for (int (cfgbLDAP::*call)(sqlca*) : {&cfgbLDAP::node_register, &cfgbLDAP::node_update, &cfgbLDAP::node_deregister,
                                          &cfgbLDAP::db_register, &cfgbLDAP::db_deregister}) {
        const auto refused = answerOf([&](sqlca* ca) { return (request.*call)(ca); });
        EXPECT_EQ(refused.rc, SQLE_RC_LDAP_NOT_ENABLED);
        EXPECT_EQ(refused.ca.sqlcode, SQLE_RC_LDAP_NOT_ENABLED);
        EXPECT_FALSE(holds(&refused.ca, sizeof refused.ca, password));
    }
    EXPECT_FALSE(holds(&request, sizeof request, password));
    cfgLDAP credentials;
    EXPECT_EQ(credentials.setPassword(password.c_str()), SQLE_RC_LDAP_NOT_ENABLED);
}

}  // namespace
