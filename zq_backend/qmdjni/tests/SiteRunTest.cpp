// An agent site, a column link and a search condition as the GUI uses them,
// from a java launcher's program of its own (java/QmdjniSiteRun.java) on the
// test's control database, tracing at level 5: the site created with its
// password, committed and read back, the password in no line the program
// wrote; and a program killed with SIGKILL before its commit, which leaves
// no site, after which the next program creates it.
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

constexpr const char* kPassword = "q4W";

class QmdjniSiteNativesFromJava : public qmdjnitest::DirFixture<qmdjnitest::JvmControlDbTest> {
protected:
    std::vector<std::string> command(const char* name, const char* mode) {
        return javaProgram("QmdjniSiteRun", {name, mode});
    }
    std::vector<std::pair<std::string, std::string>> variables() {
        return javaVariables({{"QMDJNI_SITE_PASSWORD", kPassword}, {"QMDTRACE", "1"}});
    }
    long long sites(const char* name) {
        EXPECT_EQ(db().connection().commit(), 0);
        return db().number("SELECT COUNT(*) FROM " + db().table("AgentSite") + " WHERE name = '" + ZQSTRING(name) + "'");
    }

    const zqtest::ScratchFolder folder{"qmdjnisiterun"};
};

TEST_F(QmdjniSiteNativesFromJava, AJavaProgramCreatesCommitsAndReadsBackWithoutShowingThePassword) {
    ASSERT_EQ(db().connection().commit(), 0);
    const zqtest::ProgramEnd end = zqtest::ProgramRun(folder, "commit").run(command("ZQJNI run site", "commit"), variables());
    EXPECT_EQ(end.status, 0) << end.err;
    EXPECT_THAT(end.out, HasSubstr("logon=0"));
    EXPECT_THAT(end.out, HasSubstr("create=0 local=true"));
    EXPECT_THAT(end.out, HasSubstr("order=-2147483648 or=true and=false"));
    EXPECT_THAT(end.out, HasSubstr("value=[]"));
    EXPECT_THAT(end.out, HasSubstr("commit=0"));
    EXPECT_THAT(end.out, HasSubstr("retrieve=0 password=same"));
    EXPECT_THAT(end.out, HasSubstr("qmd: ts=")) << "the program traced";
    EXPECT_THAT(end.out + end.err, Not(HasSubstr(kPassword)));
    EXPECT_THAT(end.out + end.err, Not(HasSubstr("WARNING in native method")));
    EXPECT_EQ(sites("ZQJNI run site"), 1);
}

TEST_F(QmdjniSiteNativesFromJava, AProgramKilledBeforeItsCommitLeavesNoSite) {
    ASSERT_EQ(db().connection().commit(), 0);
    const zqtest::ProgramRun held(folder, "hold");
    const pid_t pid = held.start(command("ZQJNI held site", "hold"), variables());
    ASSERT_GT(pid, 0);
    const auto holding = [&] { return folder.read("hold.out").find("holding") != std::string::npos; };
    const testing::AssertionResult reached = zqtest::waitUntil(holding, "the program's uncommitted site");
    if (!reached) kill(pid, SIGKILL);
    ASSERT_TRUE(reached) << folder.read("hold.out") << folder.read("hold.err");
    EXPECT_THAT(folder.read("hold.out"), HasSubstr("create=0"));
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    (void)held.wait(pid);
    EXPECT_EQ(sites("ZQJNI held site"), 0) << "the killed program's site is gone";

    const zqtest::ProgramEnd end = zqtest::ProgramRun(folder, "after").run(command("ZQJNI held site", "commit"), variables());
    EXPECT_EQ(end.status, 0) << end.err;
    EXPECT_THAT(end.out, HasSubstr("retrieve=0 password=same"));
    EXPECT_EQ(sites("ZQJNI held site"), 1);
}

}  // namespace
