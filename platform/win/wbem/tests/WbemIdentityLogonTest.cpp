// A client logged on through PAM (the test's own service under pam_wrapper)
// and a program started under its token, by a host program of its own.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "PamTestService.h"
#include "PamWrapperFolder.h"
#include "ScratchFolder.h"
#include "otheraccount.h"
#include "programrun.h"
#include "targetpaths.h"

namespace {

struct Logon {
    zqtest::ProgramEnd end;
    std::string ids;  // what the started program wrote
};

Logon logOnAndStart(const zqtest::PamTestService& pam, const std::string& user, const std::string& password) {
    zqtest::ScratchFolder scratch;
    chmod(scratch.path().c_str(), 0777);  // the started program may run as another account
    std::vector<std::pair<std::string, std::string>> variables = pam.environment();
    variables.emplace_back("WBEM_TEST_PASSWORD", password);
    const char* own = std::getenv("TSAN_OPTIONS");
    variables.emplace_back("TSAN_OPTIONS", (own && *own ? std::string(own) + ":" : std::string()) +
                                               "suppressions=" + WBEM_TSAN_SUPPRESSIONS);
    Logon result;
    // A run that lost pam_wrapper's race for its folder is run again.
    for (int round = 0; round < 5; ++round) {
        const zqtest::PamWrapperTurn turn;
        result.end = zqtest::ProgramRun(scratch, "wbem_logon").run({WBEM_LOGON, user, WBEM_CHILD, scratch.file("ids")},
                                                                   variables);
        if (result.end.err.find(zqtest::kPamWrapperFailure) == std::string::npos) break;
    }
    std::ifstream in(scratch.file("ids"));
    std::getline(in, result.ids);
    return result;
}

TEST(WbemIdentityLogon, AClientOfThisProcesssAccountStartsItsProgramDirectly) {
    zqtest::PamTestService pam({{"zqclient", "client-secret", true}});
    Logon l = logOnAndStart(pam, "zqclient", "client-secret");
    ASSERT_EQ(l.end.status, 0) << l.end.out << l.end.err;
    EXPECT_EQ(l.end.out, "uid=" + std::to_string(geteuid()) + " exit=0\n");
    EXPECT_EQ(l.ids, std::to_string(getuid()) + " " + std::to_string(getgid()));
}

TEST(WbemIdentityLogon, AWrongPasswordStartsNothing) {
    zqtest::PamTestService pam({{"zqclient", "client-secret", true}});
    Logon l = logOnAndStart(pam, "zqclient", "guessed");
    EXPECT_EQ(l.end.status, 10) << l.end.out << l.end.err;
    EXPECT_EQ(l.ids, "");
}

TEST(WbemIdentityLogon, AClientOfAnotherAccountRunsItsProgramAsThatAccountWhereThatIsAllowed) {
    // As root the other account is nobody, and its program runs as nobody;
    // otherwise it is root, and the start is refused with its code.
    const bool privileged = win::canChangeUser();
    const passwd* other = privileged ? getpwnam("nobody") : getpwuid(0);
    if (other == nullptr || other->pw_uid == geteuid()) GTEST_SKIP() << "no account other than this process's";
    const uid_t uid = other->pw_uid;
    const gid_t gid = other->pw_gid;
    const std::string name = other->pw_name;
    if (privileged && !zqtest::runnableBy(uid, gid, WBEM_CHILD))
        GTEST_SKIP() << "the account " << name << " cannot reach the build's programs (a checkout in a private folder)";
    zqtest::PamTestService pam({{name, "other-secret", false}});
    Logon l = logOnAndStart(pam, name, "other-secret");
    if (!privileged) {
        EXPECT_EQ(l.end.status, 11) << l.end.out << l.end.err;
        EXPECT_EQ(l.end.out, "start refused: 1314\n");
        EXPECT_EQ(l.ids, "");
        return;
    }
    ASSERT_EQ(l.end.status, 0) << l.end.out << l.end.err;
    EXPECT_EQ(l.end.out, "uid=" + std::to_string(uid) + " exit=0\n");
    EXPECT_EQ(l.ids, std::to_string(uid) + " " + std::to_string(gid));
}

}  // namespace
