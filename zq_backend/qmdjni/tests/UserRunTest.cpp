// A warehouse user as the GUI manages it, from java launcher programs of
// their own (java/QmdjniUserRun.java) on the test's control database,
// tracing at level 5: one program creates the user in a group with a
// subject area and a star schema and commits, the next reads them back
// (the password check, the logged-on user, the access, the layout bytes)
// and stores a lock-out, the password in no line either wrote; a program
// killed with SIGKILL before its commit leaves none of them, and the next
// one creates them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>

#include "ScratchFolder.h"
#include "boundedwait.h"
#include "dirtesting.h"
#include "programrun.h"

namespace {

using testing::HasSubstr;
using testing::Not;

constexpr const char* kPassword = "Uq8zRunPw";

class QmdjniUserFromJava : public qmdjnitest::DirFixture<qmdjnitest::JvmControlDbTest> {
protected:
    zqtest::ProgramEnd run(const char* name, const char* userid, const char* mode) {
        return zqtest::ProgramRun(folder, name).run(javaProgram("QmdjniUserRun", {userid, mode}), variables());
    }
    std::vector<std::pair<std::string, std::string>> variables() {
        return javaVariables({{"QMDJNI_USER_PASSWORD", kPassword}, {"QMDTRACE", "1"}});
    }
    // The rows the writer makes: the user, its group, the subject area, the star schema.
    long long rows(const std::string& userid) {
        EXPECT_EQ(db().connection().commit(), 0);
        long long n = 0;
        for (const auto& [table, name] : {std::pair{"ZQUser", "ZQJNI user "}, std::pair{"SecurityGroup", "ZQJNI group "},
                                          std::pair{"Subject", "ZQJNI area "}, std::pair{"StarSchema", "ZQJNI star "}})
            n += db().number("SELECT COUNT(*) FROM " + db().table(table) + " WHERE name = '" +
                             ZQSTRING(name + userid) + "'");
        return n;
    }
    long long locked(const std::string& userid) {
        EXPECT_EQ(db().connection().commit(), 0);  // a snapshot of its own would not see the program's
        return db().number("SELECT lockOutInd FROM " + db().table("ZQUser") + " WHERE userid = '" + ZQSTRING(userid) +
                           "'");
    }
    void expectClean(const zqtest::ProgramEnd& end) {
        EXPECT_THAT(end.out, HasSubstr("qmd: ts=")) << "the program traced";
        EXPECT_THAT(end.out + end.err, Not(HasSubstr(kPassword)));
        EXPECT_THAT(end.out + end.err, Not(HasSubstr("WARNING in native method")));
    }

    const zqtest::ScratchFolder folder{"qmdjniuserrun"};
};

TEST_F(QmdjniUserFromJava, OneProgramStoresTheUserTheNextLogsItOnAndLocksItOut) {
    ASSERT_EQ(db().connection().commit(), 0);
    const zqtest::ProgramEnd wrote = run("write", "zqjni_run", "commit");
    EXPECT_EQ(wrote.status, 0) << wrote.err;
    EXPECT_THAT(wrote.out, HasSubstr("logon=0"));
    EXPECT_THAT(wrote.out, HasSubstr("create=0,0,0,0"));
    EXPECT_THAT(wrote.out, HasSubstr("links=0,0"));
    EXPECT_THAT(wrote.out, HasSubstr("commit=0"));
    expectClean(wrote);
    EXPECT_EQ(rows("zqjni_run"), 4);
    EXPECT_EQ(locked("zqjni_run"), 0);

    const zqtest::ProgramEnd read = run("read", "zqjni_run", "read");
    EXPECT_EQ(read.status, 0) << read.err;
    EXPECT_THAT(read.out, HasSubstr("retrieve=0 right=true longer=false locked=false groups=1"));
    EXPECT_THAT(read.out, HasSubstr("loggedon=0 as=zqjni_run"));
    EXPECT_THAT(read.out, HasSubstr("access=0,true"));
    EXPECT_THAT(read.out, HasSubstr("layout=same"));
    EXPECT_THAT(read.out, HasSubstr("lockout=0 commit=0"));
    EXPECT_THAT(read.out, HasSubstr("after=none")) << "the user logged off as its wrapper went";
    expectClean(read);
    EXPECT_EQ(locked("zqjni_run"), 1);
}

TEST_F(QmdjniUserFromJava, AProgramKilledBeforeItsCommitLeavesNothing) {
    ASSERT_EQ(db().connection().commit(), 0);
    const zqtest::ProgramRun held(folder, "hold");
    const pid_t pid = held.start(javaProgram("QmdjniUserRun", {"zqjni_held", "hold"}), variables());
    ASSERT_GT(pid, 0);
    const auto holding = [&] { return folder.read("hold.out").find("holding") != std::string::npos; };
    const testing::AssertionResult reached = zqtest::waitUntil(holding, "the program's uncommitted user");
    if (!reached) kill(pid, SIGKILL);
    ASSERT_TRUE(reached) << folder.read("hold.out") << folder.read("hold.err");
    EXPECT_THAT(folder.read("hold.out"), HasSubstr("create=0,0,0,0"));
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    (void)held.wait(pid);
    EXPECT_EQ(rows("zqjni_held"), 0) << "the killed program's rows are gone";

    const zqtest::ProgramEnd wrote = run("after", "zqjni_held", "commit");
    EXPECT_EQ(wrote.status, 0) << wrote.err;
    EXPECT_THAT(wrote.out, HasSubstr("commit=0"));
    EXPECT_EQ(rows("zqjni_held"), 4);
    const zqtest::ProgramEnd read = run("read", "zqjni_held", "read");
    EXPECT_THAT(read.out, HasSubstr("retrieve=0 right=true"));
}

}  // namespace
