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

    void user(const char* id, const char* password, bool lockedOut) {
        ZQUser u;
        ASSERT_EQ(u.setName(ZQSTRING("user ") + id), 0);
        ASSERT_EQ(u.setUserid(id), 0);
        ASSERT_EQ(u.setPassword(password), 0);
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
        m.SetOriginQueueHost("clienthost");
        return m;
    }
    std::vector<int> reported() { return servertest::serverReports(*logger); }
};

TEST_F(KernelAuthenticate, TheRightPasswordReturnsTheServersConnectionData) {
    db.setText("CONTROLDATABASEID", "CDB42");
    ZQKernelMessage m = logOn("anna", "Geheim1");
    ASSERT_EQ(ZQKernel::Instance()->AuthenticateUser(m), 0);
    EXPECT_EQ(m.Userid, ZQSTRING("ctluser"));
    EXPECT_EQ(m.Password, ZQSTRING("ctlSecret9"));
    EXPECT_EQ(m.Qualifier, db.prefix());
    EXPECT_EQ(m.ControlDatabaseID, ZQSTRING("CDB42"));
    EXPECT_TRUE(reported().empty());
}

TEST_F(KernelAuthenticate, RefusalsLeaveTheRequestAsItCame) {
    struct Case {
        const char* user;
        const char* password;
        int code;
        int domain;
    };
    const Case cases[] = {
        {"anna", "geheim1", srvcode::kLogonRefused, ZQRC::WhsSrv},  // letter case counts
        {"anna", "", srvcode::kLogonRefused, ZQRC::WhsSrv},
        {"bert", "Geheim1", srvcode::kLogonRefused, ZQRC::WhsSrv},  // locked out
        {"nobody", "Geheim1", srvcode::kUserNotRead, ZQRC::WhsQMD},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user + std::string("/") + c.password);
        ZQKernelMessage m = logOn(c.user, c.password);
        const ZQRC rc = ZQKernel::Instance()->AuthenticateUser(m);
        EXPECT_EQ(rc, c.code);
        EXPECT_EQ(rc.GetDomain(), c.domain);
        EXPECT_EQ(rc.token(0), ZQSTRING(c.user));
        EXPECT_EQ(rc.token(1), ZQSTRING("clienthost"));
        EXPECT_EQ(m.Userid, ZQSTRING(c.user));
        EXPECT_EQ(m.Password, ZQSTRING(c.password));
        EXPECT_TRUE(m.Qualifier.empty());
        EXPECT_THAT(reported(), testing::Contains(c.code));
    }
}

TEST_F(KernelAuthenticate, AMissingRowIs7101AndChangesNothing) {
    // The configuration loaded anew from a table without the row.
    exec("DELETE FROM " + table("configuration") + " WHERE name = 'CONTROLDATABASEID'");
    ZQConfiguration::resetForTests();
    ZQOdbc::free();
    const zqtest::ControlDatabase& d = db.database();
    ASSERT_EQ(ZQConfiguration::init(d.dataSource(), d.prefix(), d.userId(), d.password(), 1), 0);
    ZQKernelMessage m = logOn("anna", "Geheim1");
    const ZQRC rc = ZQKernel::Instance()->AuthenticateUser(m);
    EXPECT_EQ(rc, srvcode::kKernelConfigMissing);
    EXPECT_EQ(rc.token(0), ZQSTRING("CONTROLDATABASEID"));
    EXPECT_EQ(m.Userid, ZQSTRING("anna"));
    EXPECT_EQ(m.Password, ZQSTRING("Geheim1"));
    EXPECT_TRUE(m.Qualifier.empty());
}

TEST_F(KernelAuthenticate, NoPasswordReachesTheTrace) {
    db.setText("CONTROLDATABASEID", "CDB42");
    setKernelTraceSettings(5, "hostA", "HUBSERVER");
    CapturedTrace trace;
    ZQKernelMessage m = logOn("anna", "Geheim1");
    ASSERT_EQ(ZQKernel::Instance()->AuthenticateUser(m), 0);
    ZQKernelMessage wrong = logOn("anna", "Wrong77");
    EXPECT_EQ(ZQKernel::Instance()->AuthenticateUser(wrong), srvcode::kLogonRefused);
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
