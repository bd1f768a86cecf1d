// A process and a cube as the GUI uses them, from java launcher programs of
// their own (java/QmdjniProcessRun.java) on the test's control database:
// one program stores a process with graphics bytes and positions and a cube
// beside it, a second reads them back, lists the processes and asks the
// compatible types; a writer killed with SIGKILL before its commit leaves
// neither, and the next writer stores both.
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

class QmdjniProcNativesFromJava : public qmdjnitest::DirFixture<qmdjnitest::JvmControlDbTest> {
protected:
    std::vector<std::string> write(const char* name, const char* mode) {
        return javaProgram("QmdjniProcessRun", {"write", name, mode});
    }
    zqtest::ProgramEnd read(const char* run, const char* name) {
        return zqtest::ProgramRun(folder, run).run(javaProgram("QmdjniProcessRun", {"read", name}), javaVariables());
    }

    const zqtest::ScratchFolder folder{"qmdjniprocrun"};
};

TEST_F(QmdjniProcNativesFromJava, OneProgramStoresAProcessAndACubeAndASecondReadsThemBack) {
    const zqtest::ProgramEnd wrote =
        zqtest::ProgramRun(folder, "write").run(write("ZQJNI run", "commit"), javaVariables());
    EXPECT_EQ(wrote.status, 0) << wrote.err;
    EXPECT_THAT(wrote.out, HasSubstr("logon=0"));
    EXPECT_THAT(wrote.out, HasSubstr("create=0"));
    EXPECT_THAT(wrote.out, HasSubstr("cube=0"));
    EXPECT_THAT(wrote.out, HasSubstr("commit=0"));
    const zqtest::ProgramEnd got = read("read", "ZQJNI run");
    EXPECT_EQ(got.status, 0) << got.err;
    EXPECT_THAT(got.out, HasSubstr("retrieve=0"));
    EXPECT_THAT(got.out, HasSubstr("graphics=4096:equal; positions=positions of ZQJNI run; tables=0; rc=0"));
    EXPECT_THAT(got.out, HasSubstr("cube=0; bytes=3:equal"));
    EXPECT_THAT(got.out, HasSubstr("processes=ZQJNI run; end=3142"));
    EXPECT_THAT(got.out, HasSubstr("compatible=true,false"));
    EXPECT_THAT(got.out, HasSubstr("logoff=0"));
    for (const std::string& out : {wrote.out + wrote.err, got.out + got.err})
        EXPECT_THAT(out, Not(HasSubstr("WARNING in native method")));
}

TEST_F(QmdjniProcNativesFromJava, AWriterKilledBeforeItsCommitLeavesNeitherProcessNorCube) {
    const zqtest::ProgramRun held(folder, "hold");
    const pid_t pid = held.start(write("ZQJNI held", "hold"), javaVariables());
    ASSERT_GT(pid, 0);
    const auto holding = [&] { return folder.read("hold.out").find("holding") != std::string::npos; };
    const testing::AssertionResult reached = zqtest::waitUntil(holding, "the program's uncommitted process");
    if (!reached) kill(pid, SIGKILL);
    ASSERT_TRUE(reached) << folder.read("hold.out") << folder.read("hold.err");
    EXPECT_THAT(folder.read("hold.out"), HasSubstr("create=0"));
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    (void)held.wait(pid);
    const zqtest::ProgramEnd before = read("before", "ZQJNI held");
    EXPECT_EQ(before.status, 0) << before.err;
    EXPECT_THAT(before.out, HasSubstr("retrieve=3142"));
    EXPECT_THAT(before.out, HasSubstr("cube=3142"));
    EXPECT_THAT(before.out, HasSubstr("processes= end=3142"));

    const zqtest::ProgramEnd wrote =
        zqtest::ProgramRun(folder, "after").run(write("ZQJNI held", "commit"), javaVariables());
    EXPECT_EQ(wrote.status, 0) << wrote.err;
    EXPECT_THAT(wrote.out, HasSubstr("commit=0"));
    const zqtest::ProgramEnd again = read("again", "ZQJNI held");
    EXPECT_THAT(again.out, HasSubstr("graphics=4096:equal; positions=positions of ZQJNI held"));
    EXPECT_THAT(again.out, HasSubstr("cube=0; bytes=3:equal"));
}

}  // namespace
