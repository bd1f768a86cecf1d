// The connection step on the fixture servers of both stores: the three
// connect forms, the step codes of each failing call with the CLI's return
// code, the "already connected" state forgiven where it may be, and the
// sqlca made of a failed call's diagnostics.
#include "PromoteCallTesting.h"

namespace {

using namespace satpromote;
using satpromotetest::CliPair;

struct Connected {
    int rc;
    std::string code;
    sqlca ca;
    std::string productId;
    std::string connectText;  // what the statement recorder kept of the connect
};

class ConnectServer : public satpromotetest::PromoteCallTest {
protected:
    void SetUp() override {
        PromoteCallTest::SetUp();
        make({"LOCALDB", "CTLSRV"});
    }
    Connected connect(CliPair& pair, const char* alias, const char* user, const char* password, bool productId = true) {
        Connected c{};
        char id[kProductIdSize] = {};
        StepCode code;
        code.set("NO_ERR");
        kvtcliResetRecordedStatements();
        kvtcliRecordStatements(1);
        c.rc = connectServer(pair.env, pair.dbc, alias, user, password, productId ? id : nullptr, code, c.ca);
        kvtcliRecordStatements(0);
        c.code = std::string(code.view());
        c.productId = id;
        std::vector<kvtcli_recorded_statement> records(kvtcliRecordedStatements(nullptr, 0));
        kvtcliRecordedStatements(records.data(), records.size());
        for (const auto& r : records)
            if (r.call && r.text && std::string(r.call) == "SQLConnect") c.connectText = r.text;
        return c;
    }
};

TEST_F(ConnectServer, ConnectsInTheFormItsValuesAskFor) {
    {
        // No alias: the local database, whatever user and password say.
        CliPair pair;
        const Connected c = connect(pair, "", "someone", "pw");
        ASSERT_EQ(c.rc, 0) << c.code;
        EXPECT_EQ(c.productId, "SQL08015");
        EXPECT_NE(c.connectText.find("LOCALDB"), std::string::npos) << c.connectText;
        EXPECT_EQ(c.connectText.find("someone"), std::string::npos) << c.connectText;
        EXPECT_EQ(kvtcliCurrentConnection(), pair.dbc) << "static SQL runs on it now";
    }
    {
        // A user without a password: the server alone.
        CliPair pair;
        const Connected c = connect(pair, "CTLSRV", "someone", nullptr);
        ASSERT_EQ(c.rc, 0) << c.code;
        EXPECT_NE(c.connectText.find("CTLSRV"), std::string::npos) << c.connectText;
        EXPECT_EQ(c.connectText.find("someone"), std::string::npos) << c.connectText;
    }
    if (onSqlite()) {
        // All three: the log-on goes with the connect (the SQLite driver
        // takes any; a PostgreSQL server would check it).
        CliPair pair;
        const Connected c = connect(pair, "CTLSRV", "someone", "S3cr3t", false);
        ASSERT_EQ(c.rc, 0) << c.code;
        EXPECT_NE(c.connectText.find("someone"), std::string::npos) << c.connectText;
        EXPECT_EQ(c.connectText.find("S3cr3t"), std::string::npos) << "the recorder masks it";
        EXPECT_EQ(c.productId, "");
    }
}

TEST_F(ConnectServer, ReportsEachFailingCallWithItsCode) {
    // A connect forgiven for "58004" leaves no connection to ask for the
    // product identifier ("08003" then). The CLI's connect makes its
    // connection current by itself.
    const struct {
        const char* call;
        const char* state;
        bool productId;
        int rc;
        const char* code;
        const char* sqlstate;  // what the sqlca ends with
        bool current;          // the connection is the current one
    } cases[] = {
        {"SQLConnect", "08001", true, 800, "CON0-1", "08001", false},
        {"SQLConnect", "58004", false, 0, "CON0-1", "00000", false},
        {"SQLConnect", "58004", true, 800, "CON2-1", "08003", false},
        {"kvtcliSetConnection", "08003", true, 800, "CON1-1", "08003", true},
        {"kvtcliSetConnection", "58004", true, 0, "CON1-1", "00000", true},
        {"SQLGetInfo", "HY000", true, 800, "CON2-1", "HY000", true},
        {"SQLGetInfo", "58004", true, 800, "CON2-1", "58004", true},  // nothing forgiven here
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.call) + " " + c.state);
        CliPair pair;
        kvtFaultFailCli(c.call, 1, c.state, -30080, 1);
        const Connected got = connect(pair, "CTLSRV", nullptr, nullptr, c.productId);
        kvtFaultReset();
        EXPECT_EQ(got.rc, c.rc);
        EXPECT_EQ(got.code, c.code);
        EXPECT_EQ(std::string(got.ca.sqlstate, 5), c.sqlstate);
        if (c.rc == 0) EXPECT_EQ(got.ca.sqlcode, 0);
        else EXPECT_LT(got.ca.sqlcode, 0);
        EXPECT_EQ(kvtcliCurrentConnection() == pair.dbc, c.current);
        if (std::string(c.call) == "SQLGetInfo") EXPECT_NE(kvtcliConnectionSession(pair.dbc), 0u) << "the connection stays";
    }
}

TEST_F(ConnectServer, FillsTheSqlcaFromTheLastCall) {
    CliPair pair;
    kvtFaultFailCli("SQLConnect", 1, "08004", -30082, 1);
    StepCode code;
    sqlca ca;
    memset(&ca, 0x5A, sizeof ca);
    EXPECT_EQ(SQLConnect(pair.dbc, reinterpret_cast<SQLCHAR*>(const_cast<char*>("CTLSRV")), SQL_NTS, nullptr, 0, nullptr,
                         0),
              SQL_ERROR);
    kvtFaultReset();
    EXPECT_EQ(fillSqlcaFromCli(pair.env, pair.dbc, code, ca), 0);
    EXPECT_LT(ca.sqlcode, 0);
    EXPECT_EQ(std::string(ca.sqlstate, 5), "08004");
    EXPECT_EQ(std::string(ca.sqlwarn, sizeof ca.sqlwarn).find('\x5A'), std::string::npos) << "cleared first";
    // No handle to read: "GETSCA" and the CLI's return code.
    EXPECT_NE(fillSqlcaFromCli(SQL_NULL_HENV, SQL_NULL_HDBC, code, ca), 0);
    EXPECT_TRUE(code.is("GETSCA"));
}

}  // namespace
