// Two steps and a cascade between them as the GUI makes them, from a java
// launcher's program of its own (java/QmdjniStepRun.java) on the test's
// control database: created, committed and read back with the cascade; and
// a program killed with SIGKILL before its commit, which leaves neither step
// nor cascade, after which the next program makes them.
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

// Starts a separate java program against the test's control database and then counts rows from
// this process, so the checks see what that program committed and not what it held in its own
// transaction. A test commits its own connection first, runs a program built by command() in the
// scratch folder, and judges it by its output text and by the row counts. steps() commits before
// it counts and cascades() does not, so steps() goes first once a program has ended.
class QmdjniStepRelEditsFromJava : public qmdjnitest::DirFixture<qmdjnitest::JvmControlDbTest> {
protected:
    std::vector<std::string> command(const char* name, const char* mode) {
        return javaProgram("QmdjniStepRun", {name, mode});
    }
    long long steps(const std::string& name) {
        // Ends the test connection's current transaction, so that the count after a program's end
        // is made in a new one.
        EXPECT_EQ(db().connection().commit(), 0);
        return db().number("SELECT COUNT(*) FROM " + db().table("businessview") + " WHERE name = '" + ZQSTRING(name) +
                           "'");
    }
    long long cascades() {
        // Counts by relation name alone, not by step, so the expected 1 holds only while no other
        // step in the database has a cascade.
        return db().number("SELECT COUNT(*) FROM " + db().table("relationship") +
                           " WHERE relation_name = 'BV_POSTCASCADE_TO_BV'");
    }

    const zqtest::ScratchFolder folder{"qmdjnisteprun"};
};

TEST_F(QmdjniStepRelEditsFromJava, AJavaProgramCreatesCascadesCommitsAndReadsBack) {
    ASSERT_EQ(db().connection().commit(), 0);
    const zqtest::ProgramEnd end =
        zqtest::ProgramRun(folder, "commit").run(command("ZQJNI run", "commit"), javaVariables());
    EXPECT_EQ(end.status, 0) << end.err;
    EXPECT_THAT(end.out, HasSubstr("logon=0"));
    EXPECT_THAT(end.out, HasSubstr("cascade=0"));
    EXPECT_THAT(end.out, HasSubstr("token=0 VARCHAR 32"));
    EXPECT_THAT(end.out, HasSubstr("commit=0"));
    EXPECT_THAT(end.out, HasSubstr("retrieve=0 name=ZQJNI run cascades=1 ZQJNI run next"));
    EXPECT_THAT(end.out, HasSubstr("logoff=0"));
    EXPECT_THAT(end.out + end.err, Not(HasSubstr("WARNING in native method")));
    EXPECT_THAT(end.out + end.err, Not(HasSubstr("Exception")));
    EXPECT_EQ(steps("ZQJNI run"), 1);
    EXPECT_EQ(cascades(), 1);
}

TEST_F(QmdjniStepRelEditsFromJava, AProgramKilledBeforeItsCommitLeavesNoStepAndNoCascade) {
    ASSERT_EQ(db().connection().commit(), 0);
    const zqtest::ProgramRun held(folder, "hold");
    const pid_t pid = held.start(command("ZQJNI held", "hold"), javaVariables());
    ASSERT_GT(pid, 0);
    const auto holding = [&] { return folder.read("hold.out").find("holding") != std::string::npos; };
    const testing::AssertionResult reached = zqtest::waitUntil(holding, "the program's uncommitted steps");
    // ASSERT_TRUE below leaves the test at once, so a program that did not report in time is
    // killed here first; otherwise it would be left running.
    if (!reached) kill(pid, SIGKILL);
    ASSERT_TRUE(reached) << folder.read("hold.out") << folder.read("hold.err");
    EXPECT_THAT(folder.read("hold.out"), HasSubstr("cascade=0"));
    // SIGKILL cannot be caught, so the program gets no chance to commit, roll back or log off. The
    // wait that follows lets the process end before its rows are counted.
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    (void)held.wait(pid);
    EXPECT_EQ(steps("ZQJNI held"), 0) << "the killed program's steps are gone";
    EXPECT_EQ(steps("ZQJNI held next"), 0);
    EXPECT_EQ(cascades(), 0);

    const zqtest::ProgramEnd end =
        zqtest::ProgramRun(folder, "after").run(command("ZQJNI held", "commit"), javaVariables());
    EXPECT_EQ(end.status, 0) << end.err;
    EXPECT_THAT(end.out, HasSubstr("cascades=1 ZQJNI held next"));
    EXPECT_EQ(steps("ZQJNI held"), 1);
    EXPECT_EQ(cascades(), 1);
}

}  // namespace
