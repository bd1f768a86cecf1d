// The natives of kvt_zq_qmd.QMDApp that reach the control database, in the
// real virtual machine beside a real control database (SQLite, or
// PostgreSQL in the controldb pass): the log-on as a table of cases on one
// database, commit and rollback, the log-off, the SQL counter and the heap
// counters; and the trace switch.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <memory>
#include <new>
#include <string>

#include "ComponentEnum.h"
#include "JvmHost.h"
#include "NativeSweep.h"
#include "ZQConfiguration.h"
#include "ZQOdbc.h"
#include "ZQUser.h"
#include "arguments.h"
#include "kvt_zq_com_ZQRC.h"
#include "kvt_zq_qmd_QMDApp.h"
#include "qmdjni.h"
#include "qmdtrace.h"
#include "zqcodes.h"

namespace {

using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

constexpr const char* kIdentity = "ZQJNI-CTL-1";

class QmdjniApp : public qmdjnitest::JvmControlDbTest {
protected:
    void SetUp() override {
        JvmControlDbTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(jenv->PushLocalFrame(256), JNI_OK);
        app = findClass("kvt_zq_qmd/QMDApp");
        // Two warehouse users and the identity, stored; then nothing stays
        // connected, as before the GUI's first log-on.
        addUser("gui_user", false);
        addUser("gui_locked", true);
        storeIdentity(kIdentity);
        ZQOdbc::free();
    }
    void TearDown() override {
        (void)ZQUser::setLoggedOnUser(nullptr);
        users.clear();
        if (app) (void)Java_kvt_1zq_1qmd_QMDApp_doDatabaseLogoff(jenv, app);
        jenv->PopLocalFrame(nullptr);
        JvmControlDbTest::TearDown();
    }

    void addUser(const char* userid, bool lockedOut) {
        auto u = std::make_unique<ZQUser>();
        ASSERT_EQ(u->setName(userid), 0);
        ASSERT_EQ(u->setUserid(userid), 0);
        ASSERT_EQ(u->create(1), 0);
        if (lockedOut) {
            ASSERT_EQ(u->lockOut(), 0);
            ASSERT_EQ(u->update(), 0);
        }
        ASSERT_EQ(db().connection().commit(), 0);
        users.push_back(std::move(u));
    }
    // The stored identity of the control database, written to its table;
    // the next log-on loads it from there.
    void storeIdentity(const std::string& id) {
        if (db().connection().state() < ZQOdbcConnect::Connected) {
            ASSERT_EQ(ZQConfiguration::init(db().database().dataSource(), db().prefix(), db().database().userId(),
                                            db().database().password(), 1),
                      0);
        }
        ASSERT_EQ(db().exec("UPDATE " + db().table("configuration") + " SET value_char = '" + ZQSTRING(id) +
                            "' WHERE component = 'QMD' AND name = 'CONTROLDATABASEID'"),
                  0);
        ASSERT_EQ(db().connection().commit(), 0);
        ZQOdbc::free();
        ZQConfiguration::resetForTests();
    }

    jobject logon(const ZQSTRING& id, const ZQSTRING& warehouseUser, const ZQSTRING& password,
                  const ZQSTRING& databaseUser = {}) {
        return Java_kvt_1zq_1qmd_QMDApp_doDatabaseLogon(
            jenv, app, jstr(db().database().dataSource()), jstr(id), jstr(db().prefix()),
            jstr(databaseUser.empty() ? db().database().userId() : databaseUser), jstr(password),
            jstr(warehouseUser), jstr(u"extra"), JNI_TRUE);
    }
    jobject logon(const ZQSTRING& id, const ZQSTRING& warehouseUser = "gui_user") {
        return logon(id, warehouseUser, db().database().password());
    }
    jstring jstr(const ZQSTRING& s) { return javaString(s); }
    int codeOf(jobject rc) { return Java_kvt_1zq_1com_ZQRC_getCode(jenv, rc); }
    int commitCode() { return codeOf(Java_kvt_1zq_1qmd_QMDApp_commit(jenv, app)); }
    bool isPostgres() { return db().database().backend() == zqtest::Backend::PostgreSQL; }

    jclass app = nullptr;
    std::vector<std::unique_ptr<ZQUser>> users;
};

TEST_F(QmdjniApp, LogonCases) {
    // Someone of the test's own is logged on: a refused log-on leaves them.
    ZQUser before;
    ASSERT_EQ(ZQConfiguration::init(db().database().dataSource(), db().prefix(), db().database().userId(),
                                    db().database().password(), 1),
              0);
    ASSERT_EQ(before.retrieveByUserID("gui_user"), 0);
    ZQOdbc::free();
    const struct {
        const char* name;
        const char* stored;
        const char* given;
        const char* warehouseUser;
        bool wrongPassword;
        int code;
        bool records;
    } cases[] = {
        {"good log-on", kIdentity, kIdentity, "gui_user", false, 0, true},
        {"empty id: no check, no user", kIdentity, "", "gui_user", false, 0, false},
        {"empty id, even for a locked-out user", kIdentity, "", "gui_locked", false, 0, false},
        {"id with an extra character", kIdentity, "ZQJNI-CTL-12", "gui_user", false, 1007, false},
        {"the id's beginning only", kIdentity, "ZQJNI-CTL", "gui_user", false, 1007, false},
        {"another first character", kIdentity, "XQJNI-CTL-1", "gui_user", false, 1007, false},
        {"an empty stored id", "", "ABC", "gui_user", false, 1007, false},
        {"stored id with trailing blanks", "ABC  ", "ABC", "gui_user", false, 0, true},
        {"locked-out user", kIdentity, kIdentity, "gui_locked", false, 1006, false},
        {"unknown user", kIdentity, kIdentity, "gui_nobody", false, 3142, false},
        {"user id of another case", kIdentity, kIdentity, "GUI_USER", false, 3142, false},
        // The SQLite driver takes any log-on; the PostgreSQL server checks it.
        {"wrong password", kIdentity, kIdentity, "gui_user", true, isPostgres() ? zqcode::kOdbcConnect : 0,
         !isPostgres()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        storeIdentity(c.stored);
        ASSERT_EQ(ZQUser::setLoggedOnUser(&before), 0);
        const ZQSTRING password = c.wrongPassword ? ZQSTRING("zq-wrong-s3cret") : db().database().password();
        jobject rc = logon(c.given, c.warehouseUser, password);
        EXPECT_EQ(codeOf(rc), c.code);
        EXPECT_EQ(flagsOf(rc), 1);
        if (c.code == 1006 || c.code == 1007) {
            EXPECT_EQ(Java_kvt_1zq_1com_ZQRC_getDomainType(jenv, rc), 3);
        }
        EXPECT_THAT(recordTexts(rc), Not(HasSubstr(password.toAscii().c_str())));
        ZQUser* loggedOn = ZQUser::getLoggedOnUser();
        if (c.records) {
            ASSERT_NE(loggedOn, nullptr);
            EXPECT_NE(loggedOn, &before);
            EXPECT_EQ(loggedOn->getUserid(), ZQSTRING(c.warehouseUser));
        } else {
            EXPECT_EQ(loggedOn, &before) << "the logged-on user stays as it was";
        }
        if (c.code == 0) {
            EXPECT_EQ(commitCode(), 0) << "connected";
            EXPECT_EQ(codeOf(Java_kvt_1zq_1qmd_QMDApp_rollback(jenv, app)), 0);
        } else {
            EXPECT_EQ(commitCode(), zqcode::kOdbcEndTransaction) << "nothing stays connected";
            EXPECT_LT(ZQOdbc::getEnv()->connections[0].state(), ZQOdbcConnect::Connected);
        }
        jobject off = Java_kvt_1zq_1qmd_QMDApp_doDatabaseLogoff(jenv, app);
        EXPECT_EQ(codeOf(off), 0);
        if (c.records) {
            EXPECT_EQ(ZQUser::getLoggedOnUser(), nullptr) << "the log-off logs the user off";
        }
        EXPECT_EQ(commitCode(), zqcode::kOdbcEndTransaction) << "disconnected";
    }
    (void)ZQUser::setLoggedOnUser(nullptr);
}

// The database's answer: the same for a wrong password as for a user it
// does not know (the SQLite driver takes both).
TEST_F(QmdjniApp, AWrongPasswordAndAnUnknownDatabaseUserGetTheSameAnswer) {
    jobject wrong = logon(kIdentity, "gui_user", "zq-wrong-s3cret");
    (void)Java_kvt_1zq_1qmd_QMDApp_doDatabaseLogoff(jenv, app);
    jobject unknown = logon(kIdentity, "gui_user", "zq-wrong-s3cret", "zq_nobody");
    (void)Java_kvt_1zq_1qmd_QMDApp_doDatabaseLogoff(jenv, app);
    EXPECT_EQ(codeOf(wrong), codeOf(unknown));
    EXPECT_EQ(codeOf(wrong), isPostgres() ? zqcode::kOdbcConnect : 0);
    EXPECT_EQ(unitsOf(Java_kvt_1zq_1com_ZQRC_getSQLState(jenv, wrong)),
              unitsOf(Java_kvt_1zq_1com_ZQRC_getSQLState(jenv, unknown)));
}

TEST_F(QmdjniApp, AfterTheLogoffASecondLogonWorks) {
    EXPECT_EQ(codeOf(Java_kvt_1zq_1qmd_QMDApp_doDatabaseLogoff(jenv, app)), 0) << "also when no log-on happened";
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(codeOf(logon(kIdentity)), 0);
        ASSERT_NE(ZQUser::getLoggedOnUser(), nullptr);
        EXPECT_EQ(commitCode(), 0);
        EXPECT_EQ(codeOf(Java_kvt_1zq_1qmd_QMDApp_doDatabaseLogoff(jenv, app)), 0);
        EXPECT_EQ(ZQUser::getLoggedOnUser(), nullptr);
    }
}

TEST_F(QmdjniApp, ALogonWhileConnectedIsRefusedAndLeavesNothingConnected) {
    ASSERT_EQ(codeOf(logon(kIdentity)), 0);
    ZQUser* first = ZQUser::getLoggedOnUser();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(codeOf(logon(kIdentity)), zqcode::kOdbcConnect);
    EXPECT_EQ(ZQUser::getLoggedOnUser(), first);
    EXPECT_EQ(commitCode(), zqcode::kOdbcEndTransaction);
    EXPECT_EQ(codeOf(Java_kvt_1zq_1qmd_QMDApp_doDatabaseLogoff(jenv, app)), 0);
    EXPECT_EQ(codeOf(logon(kIdentity)), 0) << "after the log-off";
}

TEST_F(QmdjniApp, CommitAndRollbackEndTheUnitOfWorkOfTheManualCommitConnection) {
    ASSERT_EQ(codeOf(logon(kIdentity)), 0);
    const ZQSTRING table = db().table("configuration");
    const auto rows = [&] { return db().number("SELECT COUNT(*) FROM " + table + " WHERE name = 'ZQJNI_ROW'"); };
    const auto insert = [&] {
        return db().exec("INSERT INTO " + table +
                         " (component, name, type, value_int, value_char, short_name) VALUES ('QMD', 'ZQJNI_ROW', 0, 1, '', '')");
    };
    ASSERT_EQ(insert(), 0);
    EXPECT_EQ(codeOf(Java_kvt_1zq_1qmd_QMDApp_rollback(jenv, app)), 0);
    EXPECT_EQ(rows(), 0);
    ASSERT_EQ(insert(), 0);
    EXPECT_EQ(commitCode(), 0);
    ASSERT_EQ(codeOf(Java_kvt_1zq_1qmd_QMDApp_doDatabaseLogoff(jenv, app)), 0);
    ASSERT_EQ(codeOf(logon("")), 0);
    EXPECT_EQ(rows(), 1) << "committed before the log-off";
}

TEST_F(QmdjniApp, TheCountersGrowWithTheLogonAndTheHeapHoldsWhatItUses) {
    const jint before = Java_kvt_1zq_1qmd_QMDApp_getSQLExecuteCount(jenv, app);
    ASSERT_EQ(codeOf(logon(kIdentity)), 0);
    EXPECT_GT(Java_kvt_1zq_1qmd_QMDApp_getSQLExecuteCount(jenv, app), before);
    const jlong usage = Java_kvt_1zq_1qmd_QMDApp_getMemUsage(jenv, app);
    const jlong total = Java_kvt_1zq_1qmd_QMDApp_getMemTotal(jenv, app);
    EXPECT_GE(total, usage);
    EXPECT_GE(usage, 0);
}

TEST_F(QmdjniApp, ThePasswordIsInNoTraceLineAlsoAtLevelFive) {
    setenv("QMDTRACE", "1", 1);
    Java_kvt_1zq_1qmd_QMDApp_setQMDTrace(jenv, app);
    unsetenv("QMDTRACE");
    ASSERT_EQ(getDebugQMD(), 5);
    const ZQSTRING passwords[] = {db().database().password(), "zq-wrong-s3cret"};
    testing::internal::CaptureStdout();
    std::string texts;
    for (const ZQSTRING& password : passwords) {
        jobject rc = logon(kIdentity, "gui_user", password);
        texts += recordTexts(rc);
        (void)Java_kvt_1zq_1qmd_QMDApp_doDatabaseLogoff(jenv, app);
    }
    const std::string out = testing::internal::GetCapturedStdout();
    debugQMD = 0;
    setDebugQMD(0);
    EXPECT_THAT(out, HasSubstr("qmd: ts=")) << "the trace ran";
    for (const ZQSTRING& password : passwords) {
        EXPECT_THAT(out, Not(HasSubstr(password.toAscii().c_str())));
        EXPECT_THAT(texts, Not(HasSubstr(password.toAscii().c_str())));
    }
}

TEST_F(QmdjniApp, Sweep) {
    EXPECT_THAT(qmdjnitest::sweepNatives(jenv, {"kvt_zq_qmd.QMDApp"}), IsEmpty());
}

// The trace switch, without a database.
using QmdjniAppTrace = qmdjnitest::JvmTest;

TEST_F(QmdjniAppTrace, QmdtraceAboveZeroRaisesBothLevelsToFiveAndNothingLowersThem) {
    jclass app = findClass("kvt_zq_qmd/QMDApp");
    const struct {
        const char* value;  // null: unset
        int level;
    } cases[] = {{nullptr, 2}, {"0", 2}, {"-3", 2}, {"abc", 2}, {"", 2}, {"1", 5}, {"12", 5}, {"7x", 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "unset");
        debugQMD = 2;
        setDebugQMD(2);
        if (c.value) setenv("QMDTRACE", c.value, 1);
        else unsetenv("QMDTRACE");
        Java_kvt_1zq_1qmd_QMDApp_setQMDTrace(jenv, app);
        EXPECT_EQ(debugQMD, c.level);
        EXPECT_EQ(getDebugQMD(), c.level);
    }
    unsetenv("QMDTRACE");
    debugQMD = 0;
    setDebugQMD(0);
}

// The log-on's password argument leaves no copy of its own behind: a short
// one lives inside the text object, which is wiped as it goes.
using QmdjniAppSecret = qmdjnitest::JvmTest;

TEST_F(QmdjniAppSecret, TheBindingsCopyOfThePasswordIsWipedWhenItGoes) {
    const std::u16string password = u"pw-7x";
    alignas(qmdjni::SecretText) unsigned char storage[sizeof(qmdjni::SecretText)];
    auto* secret = new (storage) qmdjni::SecretText(jenv, javaString(password));
    ASSERT_EQ(std::u16string(secret->text()), password);
    const auto* units = reinterpret_cast<const unsigned char*>(password.data());
    const auto holds = [&] {
        return std::search(storage, storage + sizeof storage, units, units + password.size() * 2) !=
               storage + sizeof storage;
    };
    ASSERT_TRUE(holds()) << "a short text lives in the object";
    secret->~SecretText();
    EXPECT_FALSE(holds());
}

}  // namespace
