// A program definition as the GUI makes it, from a java launcher's program
// of its own (java/QmdjniProgRun.java) on the test's control database,
// tracing at level 5: a group, a type and the definition with a password
// parameter stored, committed and read back, the password in no line the
// program wrote; and a program killed with SIGKILL before its commit, which
// leaves none of them, after which the next program stores them.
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

constexpr const char* kPassword = "m5Tz";

class QmdjniProgDefFromJava : public qmdjnitest::DirFixture<qmdjnitest::JvmControlDbTest> {
protected:
    std::vector<std::string> command(const char* name, const char* mode) {
        return javaProgram("QmdjniProgRun", {name, mode});
    }
    std::vector<std::pair<std::string, std::string>> variables() {
        return javaVariables({{"QMDJNI_PARM_PASSWORD", kPassword}, {"QMDTRACE", "1"}});
    }
    long long rows(const char* table) {
        EXPECT_EQ(db().connection().commit(), 0);
        return db().number("SELECT COUNT(*) FROM " + db().table(table));
    }

    const zqtest::ScratchFolder folder{"qmdjniprogrun"};
};

TEST_F(QmdjniProgDefFromJava, AJavaProgramStoresCommitsAndReadsBackWithoutShowingThePassword) {
    ASSERT_EQ(db().connection().commit(), 0);
    const zqtest::ProgramEnd end = zqtest::ProgramRun(folder, "commit").run(command("ZQJNI run program", "commit"), variables());
    EXPECT_EQ(end.status, 0) << end.err;
    EXPECT_THAT(end.out, HasSubstr("logon=0"));
    EXPECT_THAT(end.out, HasSubstr("create=0,0,0 group=0 type=0"));
    EXPECT_THAT(end.out, HasSubstr("parms=0"));
    EXPECT_THAT(end.out, HasSubstr("populate=0 vector=0"));
    EXPECT_THAT(end.out, HasSubstr("commit=0"));
    EXPECT_THAT(end.out, HasSubstr("retrieve=0 parms=2 password=same type=2 rc=0"));
    EXPECT_THAT(end.out, HasSubstr("logoff=0"));
    EXPECT_THAT(end.out, HasSubstr("qmd: ts=")) << "the program traced";
    EXPECT_THAT(end.out + end.err, Not(HasSubstr(kPassword)));
    EXPECT_THAT(end.out + end.err, Not(HasSubstr("WARNING in native method")));
    EXPECT_EQ(rows("ProgParm"), 2);
    EXPECT_EQ(rows("UDPGroup"), 1);
}

TEST_F(QmdjniProgDefFromJava, AProgramKilledBeforeItsCommitLeavesNoProgram) {
    ASSERT_EQ(db().connection().commit(), 0);
    const zqtest::ProgramRun held(folder, "hold");
    const pid_t pid = held.start(command("ZQJNI held program", "hold"), variables());
    ASSERT_GT(pid, 0);
    const auto holding = [&] { return folder.read("hold.out").find("holding") != std::string::npos; };
    const testing::AssertionResult reached = zqtest::waitUntil(holding, "the program's uncommitted definition");
    if (!reached) kill(pid, SIGKILL);
    ASSERT_TRUE(reached) << folder.read("hold.out") << folder.read("hold.err");
    EXPECT_THAT(folder.read("hold.out"), HasSubstr("parms=0"));
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    (void)held.wait(pid);
    for (const char* table : {"ProgFunc2", "ProgParm", "ProgType", "UDPGroup"})
        EXPECT_EQ(rows(table), 0) << table << ": the killed program's rows are gone";

    const zqtest::ProgramEnd end = zqtest::ProgramRun(folder, "after").run(command("ZQJNI held program", "commit"), variables());
    EXPECT_EQ(end.status, 0) << end.err;
    EXPECT_THAT(end.out, HasSubstr("retrieve=0 parms=2 password=same"));
    EXPECT_EQ(rows("ProgParm"), 2);
}

}  // namespace
