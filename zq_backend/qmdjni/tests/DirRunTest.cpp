// The persistence base as the GUI uses it, from a java launcher's program
// of its own (java/QmdjniDirRun.java) on the test's control database: a
// row inserted, committed and read back; and a program killed with SIGKILL
// while its insert is not committed, after which the row is not there and
// the database takes the next writer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>

#include "ScratchFolder.h"
#include "boundedwait.h"
#include "dirtesting.h"
#include "programrun.h"
#include "targetpaths.h"

namespace {

using testing::HasSubstr;

class QmdjniDirRowsFromJava : public qmdjnitest::DirFixture<qmdjnitest::JvmControlDbTest> {
protected:
    // The launcher's command line and variables for one run.
    std::vector<std::string> command(const char* name, int hour, const char* mode) {
        return javaProgram("QmdjniDirRun", {name, std::to_string(hour), mode});
    }
    std::vector<std::pair<std::string, std::string>> variables() { return javaVariables(); }
    // In a unit of work of its own, which sees what the programs committed.
    long long rowsOfHour(int hour) {
        EXPECT_EQ(db().connection().commit(), 0);
        return db().number("SELECT COUNT(*) FROM " + db().table("bvschedule") + " WHERE hour = " +
                           ZQSTRING(std::to_string(hour)));
    }

    const zqtest::ScratchFolder folder{"qmdjnidirrun"};
};

TEST_F(QmdjniDirRowsFromJava, AJavaProgramInsertsCommitsAndReadsBack) {
    ASSERT_EQ(db().connection().commit(), 0);
    const zqtest::ProgramEnd end = zqtest::ProgramRun(folder, "commit").run(command("ZQJNI run", 21, "commit"), variables());
    EXPECT_EQ(end.status, 0) << end.err;
    EXPECT_THAT(end.out, HasSubstr("logon=0"));
    EXPECT_THAT(end.out, HasSubstr("insert=0"));
    EXPECT_THAT(end.out, HasSubstr("commit=0"));
    EXPECT_THAT(end.out, HasSubstr("read=ZQJNI run/30; end=0"));
    EXPECT_THAT(end.out + end.err, testing::Not(HasSubstr("WARNING in native method")));
    EXPECT_EQ(rowsOfHour(21), 1);
}

TEST_F(QmdjniDirRowsFromJava, AProgramKilledBeforeItsCommitLeavesNoRow) {
    ASSERT_EQ(db().connection().commit(), 0);
    const zqtest::ProgramRun held(folder, "hold");
    const pid_t pid = held.start(command("ZQJNI held", 22, "hold"), variables());
    ASSERT_GT(pid, 0);
    const auto holding = [&] { return folder.read("hold.out").find("holding") != std::string::npos; };
    const testing::AssertionResult reached = zqtest::waitUntil(holding, "the program's uncommitted insert");
    if (!reached) kill(pid, SIGKILL);
    ASSERT_TRUE(reached) << folder.read("hold.out") << folder.read("hold.err");
    EXPECT_THAT(folder.read("hold.out"), HasSubstr("insert=0"));
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    (void)held.wait(pid);
    EXPECT_EQ(rowsOfHour(22), 0) << "the killed program's insert is gone";

    // The database takes the next writer.
    const zqtest::ProgramEnd end = zqtest::ProgramRun(folder, "after").run(command("ZQJNI after", 22, "commit"), variables());
    EXPECT_EQ(end.status, 0) << end.err;
    EXPECT_THAT(end.out, HasSubstr("read=ZQJNI after/30; end=0"));
    EXPECT_EQ(rowsOfHour(22), 1);
}

}  // namespace
