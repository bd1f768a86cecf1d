// How programs end (exit statuses and the exit-code line) and where they take
// a password from when the command line gives none.
#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <new>
#include <string>

#include "ScratchFolder.h"
#include "exitstatus.h"
#include "passwordsource.h"

namespace {

TEST(ProgramExit, CodesMapToTheSharedStatuses) {
    const struct { int code; int status; } cases[] = {
        {0, 0}, {5002, 1}, {9171, 3}, {5001, 2}, {2009, 2}, {-1, 2}, {256, 2}, {1, 2},
    };
    for (const auto& c : cases) EXPECT_EQ(exitStatusFor(c.code), c.status) << c.code;
}

TEST(ProgramExit, LastLineCarriesTheFullCode) {
    EXPECT_EXIT(exitWithCode(9171), testing::ExitedWithCode(3), ": exit code 9171\n$");
    EXPECT_EXIT(exitWithCode(-30082), testing::ExitedWithCode(2), ": exit code -30082\n$");
    EXPECT_EXIT(
        {
            std::fputs("unflushed", stderr);
            exitWithCode(0);
        },
        testing::ExitedWithCode(0), "^unflushed$");
}

TEST(ProgramExit, ExhaustedMemoryEndsTheProgramWithTheOutOfMemoryCode) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's allocator reports an exhausted memory itself";
#endif
    // No system has this much: new finds the runtime's handler.
    EXPECT_EXIT(
        {
            void* volatile block = ::operator new(std::size_t{1} << 62);
            (void)block;
        },
        testing::ExitedWithCode(kExitFailure), ": out of memory\n.*: exit code 5001\n$");
    EXPECT_EXIT(endOutOfMemory(), testing::ExitedWithCode(kExitFailure), ": exit code 5001\n$");
}

TEST(ProgramExit, ReaderFindsTheLastCodeLine) {
    int code = 7;
    EXPECT_FALSE(lastExitCode("", code));
    EXPECT_FALSE(lastExitCode("hublogger: exit code \nx: exit code 12a\n", code));
    EXPECT_EQ(code, 7);
    ASSERT_TRUE(lastExitCode("report\nhublogger: exit code 5002\n", code));
    EXPECT_EQ(code, 5002);
    ASSERT_TRUE(lastExitCode("a: exit code 1\nb: exit code -204", code));
    EXPECT_EQ(code, -204);
}

class PasswordSource : public testing::Test {
protected:
    void TearDown() override {
        unsetenv("ZQ_PASSWORD");
        unsetenv("ZQ_PASSWORD_FILE");
    }
    std::string file(const std::string& text, mode_t mode) {
        const std::string path = folder_.write("pw", text);
        chmod(path.c_str(), mode);
        return path;
    }
    const zqtest::ScratchFolder folder_{"zqpw"};
};

TEST_F(PasswordSource, FileWinsOverTheVariableAndBothAreGoneAfterwards) {
    setenv("ZQ_PASSWORD", "from-variable", 1);
    setenv("ZQ_PASSWORD_FILE", file("from file\nsecond line\n", 0600).c_str(), 1);
    ZQSTRING password;
    ASSERT_EQ(passwordFromEnvironment(password), 0);
    EXPECT_EQ(password, ZQSTRING("from file"));
    EXPECT_EQ(std::getenv("ZQ_PASSWORD"), nullptr);  // children do not inherit it
}

TEST_F(PasswordSource, VariableAloneOrNothing) {
    ZQSTRING password = "stale";
    ASSERT_EQ(passwordFromEnvironment(password), 0);
    EXPECT_TRUE(password.empty());
    setenv("ZQ_PASSWORD", "s3cret", 1);
    ASSERT_EQ(passwordFromEnvironment(password), 0);
    EXPECT_EQ(password, ZQSTRING("s3cret"));
    EXPECT_EQ(std::getenv("ZQ_PASSWORD"), nullptr);
}

TEST_F(PasswordSource, FileOpenToOthersIsRefused) {
    for (mode_t mode : {0640, 0604, 0666}) {
        setenv("ZQ_PASSWORD_FILE", file("pw", mode).c_str(), 1);
        ZQSTRING password = "unchanged";
        const ZQRC rc = passwordFromEnvironment(password);
        EXPECT_EQ(rc, 9174) << mode;
        EXPECT_EQ(rc.GetSecondaryCode(), EACCES);
        EXPECT_EQ(password, ZQSTRING("unchanged"));
    }
    setenv("ZQ_PASSWORD_FILE", folder_.file("missing").c_str(), 1);
    ZQSTRING password;
    EXPECT_EQ(passwordFromEnvironment(password).GetSecondaryCode(), ENOENT);
}

// No copy of a password is left where another process could find it.
class PasswordHygiene : public PasswordSource {};

TEST_F(PasswordHygiene, VariableIsGoneWhateverGaveThePassword) {
    // A refused file: the variable goes all the same.
    setenv("ZQ_PASSWORD", "from-variable", 1);
    setenv("ZQ_PASSWORD_FILE", file("pw", 0644).c_str(), 1);
    ZQSTRING password;
    EXPECT_EQ(passwordFromEnvironment(password), 9174);
    EXPECT_EQ(std::getenv("ZQ_PASSWORD"), nullptr);

    // A password from elsewhere (the command line, the registry).
    setenv("ZQ_PASSWORD", "unread", 1);
    char* value = std::getenv("ZQ_PASSWORD");
    discardPasswordVariable();
    EXPECT_EQ(std::getenv("ZQ_PASSWORD"), nullptr);
    EXPECT_EQ(std::string(value, 6), std::string(6, '\0')) << "wiped where /proc/<pid>/environ shows it";
    discardPasswordVariable();  // none: nothing happens
}

TEST(PasswordHygieneGuard, GuardedProcessIsNotDumpableLeavesNoCoreAndMakesPrivateFiles) {
    const pid_t child = fork();
    if (child == 0) {
        guardPasswordProcess();
        rlimit core{};
        const bool noCore = getrlimit(RLIMIT_CORE, &core) == 0 && core.rlim_cur == 0 && core.rlim_max == 0;
        const bool closed = umask(0) == 077;
        _exit(prctl(PR_GET_DUMPABLE) == 0 && noCore && closed ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
