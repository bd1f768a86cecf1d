// The lock-out of warehouse users, with hubserver and hublogger as real
// processes on the test's control database: failed log-ons in a row lock a
// user out (the flag read back from the user's row), a check that passes
// starts the count again, an administrator's unlock lets the user in again,
// and every failure is told alike.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ControlWork.h"
#include "ServerHarness.h"
#include "ZQConfiguration.h"
#include "ZQUser.h"
#include "commandcodes.h"
#include "hubconsole.h"
#include "queries.h"
#include "servercodes.h"
#include "servertesting.h"
#include "warehouseuser.h"

namespace {

using servertest::WarehouseUser;

class KernelLockOut : public servertest::ServerDatabase {
protected:
    void SetUp() override {
        ServerDatabase::SetUp();
        ASSERT_EQ(servertest::addWarehouseUser(anna, {servertest::kOperations}), 0);
        // What an accepted log-on returns.
        ASSERT_EQ(ZQConfiguration::getInstance()->setValueString(COMP_QMD, "CONTROLDATABASEID", "CDB1", ""), 0);
        ASSERT_EQ(ZQConfiguration::getInstance()->storeNewVariable(COMP_QMD, "CONTROLDATABASEID"), 0);
        ASSERT_EQ(db.connection().commit(), 0);
    }
    void TearDown() override {
        servertest::stopHubConsole(hub);
        ServerDatabase::TearDown();
    }
    void startHub() { ASSERT_NO_FATAL_FAILURE(servertest::startHubConsole(hub, db)); }

    // The answer to a request of the command with the user id and password.
    std::optional<ZQKernelMessage> ask(int command, const std::string& userid, const std::string& password) {
        EXPECT_EQ(hub->client().send(command, true,
                                     [&](ZQKernelMessage& m) {
                                         m.Userid = ZQSTRING(userid);
                                         m.Password = ZQSTRING(password);
                                         m.SetBVName(u"NO SUCH STEP");
                                     }),
                  0);
        auto answer = hub->client().answer(60000);
        EXPECT_TRUE(answer.has_value()) << "no answer to command " << command << "\n" << hub->output();
        return answer;
    }
    int logOn(const std::string& userid, const std::string& password) {
        const auto answer = ask(AUTHENTICATE_USER, userid, password);
        return answer ? KernelClient::codeOf(*answer) : -1;
    }
    // The user's lock-out flag as its row holds it now.
    long long lockedOut(const std::string& userid) {
        EXPECT_EQ(db.connection().commit(), 0);  // a read of its own, after the server's write
        return zqtest::queryNumber(db.connection(), ZQSTRING("SELECT lockOutInd FROM " + table("zquser") +
                                                             " WHERE userid = '" + userid + "'"));
    }
    // As an administrator does, through the user operations of the metadata
    // library, in one unit of work (on SQLite it writes from its start, so
    // that the logger's rows meanwhile do not fail its update).
    void unlock(const std::string& userid) {
        ASSERT_EQ(db.connection().commit(), 0);
        ControlWork work;
        ASSERT_EQ(work.start(), 0);
        ZQUser user;
        ASSERT_EQ(user.retrieveByUserID(ZQSTRING(userid)), 0);
        ASSERT_EQ(user.unLock(), 0);
        ASSERT_EQ(user.update(), 0);
        ASSERT_EQ(work.commit(), 0);
    }
    void failTimes(int times) {
        for (int i = 0; i < times; ++i) EXPECT_EQ(logOn(anna.userid, "wrong" + std::to_string(i)), srvcode::kUserNotRead);
    }

    WarehouseUser anna{"anna", servertest::randomPassword()};
    std::unique_ptr<ServerHarness> hub;
};

TEST_F(KernelLockOut, FiveWrongPasswordsLockTheUserUntilAnAdministratorUnlocks) {
    ASSERT_NO_FATAL_FAILURE(startHub());
    failTimes(4);
    EXPECT_EQ(lockedOut(anna.userid), 0) << "four are not enough";
    failTimes(1);
    EXPECT_EQ(lockedOut(anna.userid), 1);
    EXPECT_EQ(logOn(anna.userid, anna.password), srvcode::kUserNotRead) << "the right password of a locked-out user";
    ASSERT_NO_FATAL_FAILURE(unlock(anna.userid));
    EXPECT_EQ(logOn(anna.userid, anna.password), 0);
    // The unlocked user has the whole count again.
    failTimes(4);
    EXPECT_EQ(lockedOut(anna.userid), 0);
}

TEST_F(KernelLockOut, AProofThatPassesStartsTheCountAgain) {
    ASSERT_NO_FATAL_FAILURE(startHub());
    failTimes(4);
    EXPECT_EQ(logOn(anna.userid, anna.password), 0);
    failTimes(4);
    EXPECT_EQ(lockedOut(anna.userid), 0);
    // The proofs of other requests count as log-ons do.
    const auto refused = ask(CANCEL_BE, anna.userid, "wrong");
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(KernelClient::codeOf(*refused), srvcode::kUserNotRead);
    EXPECT_EQ(lockedOut(anna.userid), 1);
}

TEST_F(KernelLockOut, TheConfigurationSetsHowManyFailuresLock) {
    ZQConfiguration* configuration = ZQConfiguration::getInstance();
    ASSERT_EQ(configuration->setValueInt(COMP_RTK, "MAXLOGONFAILURES", 2, ZQSTRING()), 0);
    ASSERT_EQ(configuration->storeNewVariable(COMP_RTK, "MAXLOGONFAILURES"), 0);
    ASSERT_EQ(db.connection().commit(), 0);
    ASSERT_NO_FATAL_FAILURE(startHub());
    failTimes(1);
    EXPECT_EQ(lockedOut(anna.userid), 0);
    failTimes(1);
    EXPECT_EQ(lockedOut(anna.userid), 1);
}

// An unknown user, a wrong password, a locked-out user, no password and no
// user: one answer, alike but for the user id it names, and no password in it.
TEST_F(KernelLockOut, EveryFailureIsToldAlike) {
    const WarehouseUser bert{"bert", servertest::randomPassword()};
    ASSERT_EQ(servertest::addWarehouseUser(bert, {}), 0);
    exec("UPDATE " + table("zquser") + " SET lockOutInd = 1 WHERE userid = 'bert'");
    ASSERT_NO_FATAL_FAILURE(startHub());
    const std::pair<std::string, std::string> tries[] = {
        {"nobody", anna.password}, {anna.userid, anna.password + "x"}, {bert.userid, bert.password},
        {anna.userid, ""},         {"", anna.password},
    };
    std::optional<ZQRC> first;
    for (const auto& [userid, password] : tries) {
        SCOPED_TRACE(userid + "/" + password);
        const auto answer = ask(AUTHENTICATE_USER, userid, password);
        ASSERT_TRUE(answer.has_value());
        ZQRC rc;
        (void)answer->GetRCFromReply(rc);
        EXPECT_EQ(rc.GetCode(), srvcode::kUserNotRead);
        EXPECT_EQ(rc.token(0), ZQSTRING(userid));
        EXPECT_TRUE(answer->Password.empty()) << "the reply carries no password";
        if (!first) first = rc;
        EXPECT_EQ(rc.GetSecondaryCode(), first->GetSecondaryCode());
        EXPECT_EQ(rc.GetDomain(), first->GetDomain());
        EXPECT_EQ(rc.GetMethodName(), first->GetMethodName());
        EXPECT_EQ(rc.GetComment(), first->GetComment());
    }
    EXPECT_EQ(lockedOut(anna.userid), 0) << "an empty password proves nothing and counts for nothing";
}

}  // namespace
