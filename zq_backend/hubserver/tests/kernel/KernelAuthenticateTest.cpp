// A client's log-on through the kernel, with users of the test's control
// database: what an accepted log-on returns, the refusals, a missing row of
// the connection data, and what the trace shows.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ZQConfiguration.h"
#include "ZQKernel.h"
#include "ZQOdbc.h"
#include "ZQUser.h"
#include "commandcodes.h"
#include "kerneltesting.h"
#include "kerneltrace.h"
#include "servercodes.h"
#include "servertesting.h"

namespace {

// Calls the kernel's AuthenticateUser directly and judges it by the returned code, by the message,
// which it rewrites in place, and by the reports and trace lines it leaves. The set-up stores the
// server's own connection user and password and two users with one password, one of them locked
// out, so what a client sent can be told from what the server hands back. An accepted log-on
// replaces the client's credentials in the message, a refused one empties the password, and a
// missing configuration row leaves the message as it came. Server state is reset after the
// database is set up and again before it is taken down.
class KernelAuthenticate : public servertest::ReportingDatabase {
protected:
    void SetUp() override {
        ReportingDatabase::SetUp();
        servertest::resetServerState();
        db.setText("userid", "ctluser");
        db.setText("password", "ctlSecret9");
        user("anna", "Geheim1", false);
        user("bert", "Geheim1", true);
    }
    void TearDown() override {
        servertest::resetServerState();
        ReportingDatabase::TearDown();
    }

    // Returns void because the ASSERT macros need it; a failing one leaves this helper, not the
    // test that called it.
    void user(const char* id, const char* password, bool lockedOut) {
        ZQUser u;
        ASSERT_EQ(u.setName(ZQSTRING("user ") + id), 0);
        ASSERT_EQ(u.setUserid(id), 0);
        ASSERT_EQ(u.setPassword(password), 0);
        // Locked before the create, so the row is stored locked from the start.
        if (lockedOut) {
            ASSERT_EQ(u.lockOut(), 0);
        }
        ASSERT_EQ(u.create(1), 0);
        ASSERT_EQ(db.connection().commit(), 0);
    }
    static ZQKernelMessage logOn(const char* id, const char* password) {
        ZQKernelMessage m;
        m.SetCommand(AUTHENTICATE_USER);
        m.Userid = id;
        m.Password = password;
        // The host the client states becomes the second token of a refusal. The address given to
        // AuthenticateUser is a separate value, which the refusal tests look for in the trace.
        m.SetOriginQueueHost("clienthost");
        return m;
    }
    std::vector<int> reported() { return servertest::serverReports(*logger); }
};

TEST_F(KernelAuthenticate, TheRightPasswordReturnsTheServersConnectionData) {
    db.setText("CONTROLDATABASEID", "CDB42");
    ZQKernelMessage m = logOn("anna", "Geheim1");
    ASSERT_EQ(ZQKernel::Instance()->AuthenticateUser(m, "127.0.0.1"), 0);
    // The message serves as request and reply: anna's id and password went in, and the server's
    // own connection user and password come out in the same fields.
    EXPECT_EQ(m.Userid, ZQSTRING("ctluser"));
    EXPECT_EQ(m.Password, ZQSTRING("ctlSecret9"));
    EXPECT_EQ(m.Qualifier, db.prefix());
    EXPECT_EQ(m.ControlDatabaseID, ZQSTRING("CDB42"));
    EXPECT_TRUE(reported().empty());
}

// Every refusal is one code, whatever failed; the request keeps its user id
// and loses its password, so that the reply carries none back.
TEST_F(KernelAuthenticate, RefusalsAreOneCodeAndTakeThePasswordOut) {
    struct Case {
        const char* user;
        const char* password;
        const char* why;
    };
    // bert sends the right password, so his refusal can come from the lock alone.
    const Case cases[] = {
        {"anna", "geheim1", "a wrong password"},  // letter case counts
        {"anna", "", "no password"},
        {"bert", "Geheim1", "the user is locked out"},
        {"nobody", "Geheim1", "no user has the log-on id"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user + std::string("/") + c.password);
        ZQKernelMessage m = logOn(c.user, c.password);
        // Made anew for each case, so the reason found below belongs to this log-on and not to an
        // earlier one.
        CapturedTrace trace;
        const ZQRC rc = ZQKernel::Instance()->AuthenticateUser(m, "127.0.0.7");
        EXPECT_EQ(rc, srvcode::kUserNotRead);
        EXPECT_EQ(rc.GetDomain(), ZQRC::WhsQMD);
        // With the secondary code at 0 as well, a client cannot tell an unknown user from a wrong
        // password.
        EXPECT_EQ(rc.GetSecondaryCode(), 0);
        EXPECT_EQ(rc.token(0), ZQSTRING(c.user));
        EXPECT_EQ(rc.token(1), ZQSTRING("clienthost"));
        EXPECT_EQ(m.Userid, ZQSTRING(c.user));
        EXPECT_TRUE(m.Password.empty());
        EXPECT_TRUE(m.Qualifier.empty());
        // Exactly one report per round, which holds because reading the reports also takes them
        // out of the logger.
        EXPECT_THAT(reported(), testing::ElementsAre(srvcode::kUserNotRead));
        // What failed, and from where, only in the server's trace.
        EXPECT_THAT(trace.lines(), testing::Contains(testing::HasSubstr(std::string("from 127.0.0.7 was refused: ") + c.why)));
    }
}

TEST_F(KernelAuthenticate, AMissingRowIs7101AndChangesNothing) {
    // The configuration loaded anew from a table without the row.
    exec("DELETE FROM " + table("configuration") + " WHERE name = 'CONTROLDATABASEID'");
    // The set-up has already loaded the configuration, so deleting the row shows no effect until
    // the loaded values are dropped and read again.
    ZQConfiguration::resetForTests();
    ZQOdbc::free();
    const zqtest::ControlDatabase& d = db.database();
    ASSERT_EQ(ZQConfiguration::init(d.dataSource(), d.prefix(), d.userId(), d.password(), 1), 0);
    // The password is right, so the log-on gets past the user check and fails on the connection
    // data.
    ZQKernelMessage m = logOn("anna", "Geheim1");
    const ZQRC rc = ZQKernel::Instance()->AuthenticateUser(m, "127.0.0.1");
    EXPECT_EQ(rc, srvcode::kKernelConfigMissing);
    EXPECT_EQ(rc.token(0), ZQSTRING("CONTROLDATABASEID"));
    EXPECT_EQ(m.Userid, ZQSTRING("anna"));
    EXPECT_EQ(m.Password, ZQSTRING("Geheim1"));
    // Only the database id is missing, yet the qualifier stays empty too: the message is filled
    // once all the values are there, never in part.
    EXPECT_TRUE(m.Qualifier.empty());
}

TEST_F(KernelAuthenticate, NoPasswordReachesTheTrace) {
    db.setText("CONTROLDATABASEID", "CDB42");
    setKernelTraceSettings(5, "hostA", "HUBSERVER");
    CapturedTrace trace;
    ZQKernelMessage m = logOn("anna", "Geheim1");
    ASSERT_EQ(ZQKernel::Instance()->AuthenticateUser(m, "127.0.0.1"), 0);
    // A refused log-on after the accepted one, so the trace of both ways through the method is
    // searched.
    ZQKernelMessage wrong = logOn("anna", "Wrong77");
    EXPECT_EQ(ZQKernel::Instance()->AuthenticateUser(wrong, "127.0.0.1"), srvcode::kUserNotRead);
    // Guards the searches below: with no trace captured at all they would pass without showing
    // anything, so one line known to belong to the log-on has to turn up.
    bool named = false;
    for (const std::string& line : trace.lines()) {
        EXPECT_EQ(line.find("Geheim1"), std::string::npos) << line;
        EXPECT_EQ(line.find("Wrong77"), std::string::npos) << line;
        EXPECT_EQ(line.find("ctlSecret9"), std::string::npos) << line;
        named = named || line.find("\tGet CDB info for user.; Value : anna") != std::string::npos;
    }
    EXPECT_TRUE(named) << "the user id is traced";
}

}  // namespace
