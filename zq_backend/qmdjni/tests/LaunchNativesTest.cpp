// QMDApp.launch in the real virtual machine: a program started from an
// argument vector, without a shell, with nothing on its standard input and
// nothing of the machine's open to it, whose output is drained while the
// native waits for its end.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "JvmHost.h"
#include "kvt_zq_qmd_QMDApp.h"
#include "launchtesting.h"

namespace {

using testing::HasSubstr;
using testing::Not;

class QmdjniLaunch : public qmdjnitest::JvmTest {
protected:
    jint launch(const std::string& line) {
        jstring text = javaString(ZQSTRING(line));
        const jint status = Java_kvt_1zq_1qmd_QMDApp_launch(jenv, findClass("kvt_zq_qmd/QMDApp"), text);
        jenv->DeleteLocalRef(text);
        return status;
    }
    qmdjnitest::LaunchRun run;
};

TEST_F(QmdjniLaunch, TheExitStatusTheSignalOrTheErrorNumberComesBack) {
    const struct {
        std::string line;
        jint status;
    } cases[] = {
        {run.line("--exit 3"), 3},
        {run.line("--exit 0"), 0},
        {run.line("--signal 15"), 128 + SIGTERM},
        {"/nonexistent/zq-program --exit 0", 2},
        {"zq-program-on-no-path", 2},
        {"", 2},
        {"   ", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(launch(c.line), c.status);
    }
}

TEST_F(QmdjniLaunch, AMegabyteOfOutputOnBothStreamsIsDrainedWithinTenSeconds) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(launch(run.line("--out 1048576 --err 1048576 --exit 4")), 4);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST_F(QmdjniLaunch, TheWaitEndsWithTheProgramThoughAProcessItLeftHoldsItsOutput) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(launch(run.line("--linger 8000 --exit 5")), 5);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(QmdjniLaunch, StandardInputIsEmptyAndNoDescriptorAboveTwoIsOpen) {
    // One the machine's process leaves open across exec: the child still must not get it.
    const int open = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(open, 3);
    EXPECT_EQ(launch(run.line("--exit 0")), 0);
    close(open);
    const std::string report = run.reported();
    EXPECT_THAT(report, HasSubstr("stdin=eof\n"));
    EXPECT_THAT(report, HasSubstr("fds=0 1 2\n"));
}

TEST_F(QmdjniLaunch, AQuotedArgumentArrivesWholeAndNoShellReadsTheLine) {
    EXPECT_EQ(launch(run.line("--tag \"two words\" --shell '$HOME;*' --exit 0")), 0);
    const std::string report = run.reported();
    EXPECT_THAT(report, HasSubstr("arg=two words\n"));
    EXPECT_THAT(report, HasSubstr("arg='$HOME;*'\n"));
}

TEST_F(QmdjniLaunch, ACommandLineOverTheLongestIsRefusedBeforeAnythingStarts) {
    const std::string base = run.line("--exit 0 --pad ");
    const std::size_t longest = 32767;
    ASSERT_LT(base.size(), longest);
    EXPECT_EQ(launch(base + std::string(longest + 1 - base.size(), 'p')), -1);
    EXPECT_FALSE(run.folder.exists("report")) << "nothing started";
    EXPECT_EQ(launch(base + std::string(longest - base.size(), 'p')), 0) << "the longest is taken";
    EXPECT_TRUE(run.folder.exists("report"));
}

}  // namespace
