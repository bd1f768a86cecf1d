// A table definition as the GUI uses it, from java launcher programs of
// their own (java/QmdjniDrRun.java) on the test's control database: one
// program stores a business name, SAP bytes and a CREATE statement, a
// second reads them back and lists the source's tables; a writer killed
// with SIGKILL before its commit leaves the table as it was, and the next
// writer stores.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>

#include "ScratchFolder.h"
#include "boundedwait.h"
#include "drnatives.h"
#include "programrun.h"

namespace {

using testing::HasSubstr;
using testing::Not;

class QmdjniDrNativesFromJava : public qmdjnitest::DrFixture {
protected:
    void SetUp() override {
        DrFixture::SetUp();
        if (HasFatalFailure()) return;
        InformationResource& owner = source("ZQJNI source");
        storeTable(owner, "ZQJNI.T1");
        storeTable(owner, "ZQJNI.T2");
    }
    std::vector<std::string> write(const char* business, const char* mode) {
        return javaProgram("QmdjniDrRun", {"ZQJNI source", "ZQJNI.T1", "write", business, mode});
    }
    zqtest::ProgramEnd read(const char* name) {
        return zqtest::ProgramRun(folder, name)
            .run(javaProgram("QmdjniDrRun", {"ZQJNI source", "ZQJNI.T1", "read"}), javaVariables());
    }

    const zqtest::ScratchFolder folder{"qmdjnidrrun"};
};

TEST_F(QmdjniDrNativesFromJava, OneProgramStoresATableAndASecondReadsItBack) {
    const zqtest::ProgramEnd wrote = zqtest::ProgramRun(folder, "write").run(write("ZQJNI_B1", "commit"), javaVariables());
    EXPECT_EQ(wrote.status, 0) << wrote.err;
    EXPECT_THAT(wrote.out, HasSubstr("logon=0"));
    EXPECT_THAT(wrote.out, HasSubstr("update=0"));
    EXPECT_THAT(wrote.out, HasSubstr("commit=0"));
    const zqtest::ProgramEnd got = read("read");
    EXPECT_EQ(got.status, 0) << got.err;
    EXPECT_THAT(got.out, HasSubstr("business=ZQJNI_B1; sap=1,2,3,; create=CREATE TABLE ZQJNI_B1"));
    EXPECT_THAT(got.out, HasSubstr("tables=ZQJNI.T1;ZQJNI.T2; end=3142"));
    EXPECT_THAT(got.out, HasSubstr("schemas=[ZQJNI]"));
    for (const std::string& out : {wrote.out + wrote.err, got.out + got.err})
        EXPECT_THAT(out, Not(HasSubstr("WARNING in native method")));
}

TEST_F(QmdjniDrNativesFromJava, AWriterKilledBeforeItsCommitLeavesTheTableAsItWas) {
    const zqtest::ProgramRun held(folder, "hold");
    const pid_t pid = held.start(write("ZQJNI_HELD", "hold"), javaVariables());
    ASSERT_GT(pid, 0);
    const auto holding = [&] { return folder.read("hold.out").find("holding") != std::string::npos; };
    const testing::AssertionResult reached = zqtest::waitUntil(holding, "the program's uncommitted update");
    if (!reached) kill(pid, SIGKILL);
    ASSERT_TRUE(reached) << folder.read("hold.out") << folder.read("hold.err");
    EXPECT_THAT(folder.read("hold.out"), HasSubstr("update=0"));
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    (void)held.wait(pid);
    const zqtest::ProgramEnd before = read("before");
    EXPECT_EQ(before.status, 0) << before.err;
    EXPECT_THAT(before.out, HasSubstr("business=; sap=; create="));

    const zqtest::ProgramEnd wrote = zqtest::ProgramRun(folder, "after").run(write("ZQJNI_B2", "commit"), javaVariables());
    EXPECT_EQ(wrote.status, 0) << wrote.err;
    EXPECT_THAT(wrote.out, HasSubstr("commit=0"));
    EXPECT_THAT(read("again").out, HasSubstr("business=ZQJNI_B2; sap=1,2,3,"));
}

}  // namespace
