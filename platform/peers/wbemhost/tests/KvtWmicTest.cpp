// kvtwmic as a user runs it: registration and its removal, requests that
// end with success, not-supported and refused paths, usage errors, values
// from standard input, and another account.
#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include <gtest/gtest.h>

#include "ScratchFolder.h"
#include "asanoptions.h"
#include "peeraccount.h"
#include "programrun.h"
#include "targetpaths.h"

namespace {

class KvtWmic : public ::testing::Test {
protected:
    void SetUp() override {
        // A machine's registry holds other classes already.
        std::filesystem::create_directories(registry_.path());
        ASSERT_EQ(run({"register", MGMTPROV_LIBRARY}).status, 0);
    }
    zqtest::ProgramEnd run(const std::vector<std::string>& args, const std::string& input = "",
                           const std::vector<std::pair<std::string, std::string>>& extra = {}) {
        std::vector<std::string> argv{KVTWMIC};
        argv.insert(argv.end(), args.begin(), args.end());
        zqtest::ProgramRun program(folder_, "kvtwmic" + std::to_string(++runs_));
        std::vector<std::pair<std::string, std::string>> variables{{"ZQ_REGISTRY_ROOT", registry_.path()},
                                                                   {"KVT_WBEM_SCHEMA", MGMTPROV_SCHEMA}};
        variables.insert(variables.end(), extra.begin(), extra.end());
        const std::string in = folder_.write("in" + std::to_string(runs_), input);
        return program.run(argv, variables, in);
    }
    static std::string lastLine(const std::string& text) {
        std::string t = text;
        while (!t.empty() && t.back() == '\n') t.pop_back();
        return t.substr(t.rfind('\n') == std::string::npos ? 0 : t.rfind('\n') + 1);
    }
    // Every file of the registry with its content.
    std::map<std::string, std::string> registryFiles() const {
        std::map<std::string, std::string> files;
        for (const auto& e : std::filesystem::recursive_directory_iterator(registry_.path()))
            files[e.path().string()] = e.is_regular_file() ? folder_.read(e.path().string()) : "<folder>";
        return files;
    }

    zqtest::ScratchFolder folder_{"kvtwmic"};
    zqtest::ScratchFolder registry_{"kvtwmicreg"};
    int runs_ = 0;
};

TEST_F(KvtWmic, RegisterThenUnregisterLeavesTheRegistryAsBefore) {
    ASSERT_EQ(run({"unregister", MGMTPROV_LIBRARY}).status, 0);
    const std::map<std::string, std::string> before = registryFiles();
    ASSERT_EQ(run({"register", MGMTPROV_LIBRARY}).status, 0);
    EXPECT_NE(registryFiles(), before);
    ASSERT_EQ(run({"unregister", MGMTPROV_LIBRARY}).status, 0);
    EXPECT_EQ(registryFiles(), before);
    const zqtest::ProgramEnd missing = run({"register", folder_.file("nosuch.so")});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(lastLine(missing.err), "kvtwmic: exit code 0x80004005");
}

TEST_F(KvtWmic, RequestsEndWithTheProvidersAnswerAndTheExitStatusOfTheTable) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string returned, status_line, lastErr;
    };
    const std::string overlong = "JQZKVT_Database.Name=\"" + std::string(240, 'D') + "\"";
    const Case cases[] = {
        {{"enum", "JQZKVT_Nothing"}, 0, "returned 0x00000000", "status 0x00000000", ""},
        {{"enum", "JQZKVT_Column"}, 2, "returned 0x8004100C", "status none", "kvtwmic: exit code 0x8004100C"},
        {{"get", overlong}, 2, "returned 0x80041008", "status none", "kvtwmic: exit code 0x80041008"},
        {{"get", "JQZKVT_TableSpace.Name=\"TS1\""}, 2, "returned 0x00000000", "status 0x80041016",
         "kvtwmic: exit code 0x80041016"},  // a process without the provider's connection
        {{"delete", "JQZKVT_Nothing.Name=\"x\""}, 0, "returned 0x00000000", "status 0x00000000", ""},
        {{"put", "JQZKVT_DatabaseServer.Name=\"KVT1\"", "Status=1"}, 2, "returned 0x8004100C", "status none",
         "kvtwmic: exit code 0x8004100C"},
        {{"exec", "JQZKVT_Column.Name=\"C1\"", "Alter"}, 2, "returned 0x8004100C", "status none",
         "kvtwmic: exit code 0x8004100C"},
        {{"put", "--flags", "1", "--ctx", "Size=400", "--ctx", "UseExtendedStorage=NO",
          "JQZKVT_BufferPool.Name=\"BP1\""},
         2, "returned 0x00000000", "status 0x80041016", "kvtwmic: exit code 0x80041016"},
        // The table class alters only (flags 1) and says so in its status.
        {{"put", "JQZKVT_Table", "Name=T1", "ColumnName=A,B,C", "PercentFree=10"}, 2, "returned 0x8004100C",
         "status 0x8004100C", "kvtwmic: exit code 0x8004100C"},
    };
    for (const Case& c : cases) {
        const zqtest::ProgramEnd end = run(c.args);
        EXPECT_EQ(end.status, c.status) << c.args[0] << " " << c.args[1] << "\n" << end.err;
        EXPECT_NE(end.out.find(c.returned + "\n"), std::string::npos) << end.out;
        EXPECT_NE(end.out.find(c.status_line + "\n"), std::string::npos) << end.out;
        if (!c.lastErr.empty()) {
            EXPECT_EQ(lastLine(end.err), c.lastErr);
        }
    }
}

TEST_F(KvtWmic, ArgumentsAndValuesThatCannotBeUsedAreUsageErrors) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"fetch", "JQZKVT_Table"},
        {"enum"},
        {"get", "a", "b"},
        {"put", "JQZKVT_DatabaseServer", "Status=abc"},       // not a sint32
        {"put", "JQZKVT_DatabaseServer", "Status=99999999999"},  // out of its range
        {"put", "JQZKVT_DatabaseServer", "NoSuch=1"},
        {"put", "--flags", "x", "JQZKVT_DatabaseServer"},
        {"put", "JQZKVT_NoSuchClass", "Name=x"},
        {"exec", "JQZKVT_DatabaseServer.Name=\"KVT1\"", "Quiesce", "Immediate=soon"},
        {"put", "--ctx", "a:zz=1", "JQZKVT_BufferPool.Name=\"BP1\""},      // no such type
        {"put", "--ctx", "a:i2=40000", "JQZKVT_BufferPool.Name=\"BP1\""},  // out of its range
        {"put", "--ctx", "a:r8=half", "JQZKVT_BufferPool.Name=\"BP1\""},
        {"put", "--ctx", "a:bool=yes", "JQZKVT_BufferPool.Name=\"BP1\""},
        {"put", "--ctx", ":i4=1", "JQZKVT_BufferPool.Name=\"BP1\""},       // no name
    };
    for (const std::vector<std::string>& args : cases) {
        const zqtest::ProgramEnd end = run(args);
        EXPECT_EQ(end.status, 1) << (args.empty() ? "" : args[0]) << "\n" << end.err;
        EXPECT_NE(end.err.find("usage: kvtwmic"), std::string::npos);
    }
}

TEST_F(KvtWmic, AValueGivenAsADashIsReadFromStandardInput) {
    // The value reaches the method, whose statement then finds no connection
    // in this process ...
    const zqtest::ProgramEnd given = run({"exec", "JQZKVT_Index.Name=\"I1\"", "ChangeComment", "Comment=-"},
                                         "a comment\n");
    EXPECT_EQ(given.status, 0) << given.err;
    EXPECT_NE(given.out.find("ExtendedStatus.StatusCode -1024\n"), std::string::npos) << given.out;
    EXPECT_NE(given.out.find("ExtendedStatus.Operation DB_SendRequest\n"), std::string::npos) << given.out;
    // ... and without one on standard input the command is refused.
    const zqtest::ProgramEnd none = run({"exec", "JQZKVT_Index.Name=\"I1\"", "ChangeComment", "Comment=-"});
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("no value on standard input"), std::string::npos);
}

TEST_F(KvtWmic, AnotherAccountNeedsThePrivilegeToChangeUser) {
    if (geteuid() == 0) GTEST_SKIP() << "root may act as another account";
    const zqtest::ProgramEnd end = run({"--as", "root", "enum", "JQZKVT_Nothing"});
    EXPECT_EQ(end.status, 2);
    EXPECT_EQ(lastLine(end.err), "kvtwmic: exit code 1314");
    EXPECT_EQ(run({"--as", win::processAccount().user, "enum", "JQZKVT_Nothing"}).status, 0);
}

TEST_F(KvtWmic, AProcessThatMayChangeUserActsAsAnAccountOfTheUserDatabase) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the thread sanitizer's interception and the wrapper's exclude each other";
#endif
    if (getpwnam("nobody") == nullptr) GTEST_SKIP() << "no account nobody";
    // uid_wrapper makes kvtwmic root in its own eyes, as a service would be.
    const std::vector<std::pair<std::string, std::string>> root = {
        {"LD_PRELOAD", UID_WRAPPER_LIBRARY}, {"UID_WRAPPER", "1"}, {"UID_WRAPPER_ROOT", "1"},
        {"UID_WRAPPER_DISABLE_DEEPBIND", "1"}, {"ASAN_OPTIONS", zqtest::asanOptionsWith("verify_asan_link_order=0")}};
    const zqtest::ProgramEnd nobody = run({"--as", "nobody", "enum", "JQZKVT_Nothing"}, "", root);
    EXPECT_EQ(nobody.status, 0) << nobody.err;
    const zqtest::ProgramEnd missing = run({"--as", "zq-no-such-account", "enum", "JQZKVT_Nothing"}, "", root);
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("no account zq-no-such-account"), std::string::npos) << missing.err;
}

}  // namespace

namespace {

TEST_F(KvtWmic, ASessionRunsItsRequestsOnOneHostAndReportsEach) {
    const zqtest::ProgramEnd end = run({"session"},
                                       "# one host for all\n"
                                       "enum\tJQZKVT_Nothing\n"
                                       "\n"
                                       "exec\tJQZKVT_Index.Name=\"I1\"\tChangeComment\tComment=-\n"
                                       "a comment\n"
                                       "fetch\tJQZKVT_Table\n"
                                       "enum\tJQZKVT_Column\n");
    EXPECT_EQ(end.status, 1) << "the first request that did not succeed was a usage error\n" << end.err;
    for (const char* line : {"request 1\n", "request 1 exit 0\n", "request 2 exit 0\n", "request 3 exit 1\n",
                             "request 4 exit 2\n", "ExtendedStatus.StatusCode -1024\n"})
        EXPECT_NE(end.out.find(line), std::string::npos) << line << end.out;
    EXPECT_NE(end.err.find("kvtwmic: unknown request fetch"), std::string::npos) << end.err;
    EXPECT_EQ(run({"session", "extra"}).status, 1);
}

}  // namespace
