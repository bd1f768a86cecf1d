// Log-on tests: run under pam_wrapper (a PAM service of our own over a
// password file), nss_wrapper (accounts of our own) and uid_wrapper (user
// changes simulated), so no real account and no root are needed.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ChildReport.h"
#include "targetpaths.h"
#include "ZQabsFactory.h"
#include "trace.h"

namespace {

constexpr const char* kPassword = "agent-secret";

std::unique_ptr<ZQabsProcess> makeProbe() {
    const std::filesystem::path probe(ZQ_PROBE_PATH);
    return std::unique_ptr<ZQabsProcess>(ZQabsFactory::Instance()->CreateProcessW(
        probe.filename().string(), probe.parent_path().string(), "", 0));
}

// Every text of a return code, where a password must never show.
std::string allTexts(const ZQRC& rc) {
    std::string all;
    for (const ZQSTRING& text : {rc.GetComment(), rc.GetSystemMessage(), rc.GetMethodName(),
                                 rc.GetExecutableName()}) {
        all += text.toAscii();
        all += '|';
    }
    for (int i = 0; i < ZQRC::kTokens; ++i) {
        all += rc.token(i).toAscii();
        all += '|';
    }
    return all;
}

class ProcessLogon : public testing::Test {
protected:
    void SetUp() override {
#if defined(__SANITIZE_THREAD__)
        GTEST_SKIP() << "uid_wrapper wraps thread creation, which ThreadSanitizer's runtime "
                        "cannot run under";
#endif
        setDebugBasert(4);  // every trace line is written
    }
    void TearDown() override { setDebugBasert(0); }
};

TEST_F(ProcessLogon, RightPasswordRunsTheChildUnderThatAccount) {
    struct Case {
        std::string user;
        std::string password;
        std::string uid;
    };
    for (const Case& c : {Case{"zqagent", kPassword, "4711"},
                          Case{"\\zqagent", kPassword, "4711"},  // empty domain
                          Case{ZQ_LONG_USER, ZQ_LONG_PASSWORD, "4713"}}) {
        auto process = makeProbe();
        ChildReport child;
        const ZQRC rc = child.start([&] { return process->StartProcess(c.user, c.password); });
        const std::string out = child.read();
        EXPECT_EQ(rc, 0) << allTexts(rc);
        EXPECT_EQ(rc.GetComment(), ZQSTRING("Process active!!!\nLogonAsBatch"));
        EXPECT_EQ(child.value("uid"), c.uid) << c.user;
        EXPECT_EQ(child.value("gid"), c.uid) << c.user;
        EXPECT_NE(out.find("enter method ZQNTProcess::GetLongToken()"), std::string::npos);
        EXPECT_EQ(out.find(c.password), std::string::npos) << "password in the output";
    }
}

TEST_F(ProcessLogon, ChildGetsTheAccountsGroups) {
    auto process = makeProbe();
    ChildReport child;
    ASSERT_EQ(child.start([&] { return process->StartProcess("zqagent", kPassword); }), 0);
    child.read();
    EXPECT_EQ(child.value("groups"), "4711,4712");
}

TEST_F(ProcessLogon, WrongPasswordOrUnknownAccountIsRefusedAndStartsNothing) {
    struct Case {
        std::string user;
        std::string password;
    };
    for (const Case& c : {Case{"zqagent", "wrong-secret"},
                          Case{"zqagent", std::string(300, 'x')},
                          Case{"CORP\\zqagent", kPassword},  // the domain counts
                          Case{"nobody-here", kPassword}}) {
        auto process = makeProbe();
        ChildReport child;
        const ZQRC rc = child.start([&] { return process->StartProcess(c.user, c.password); });
        const std::string out = child.read();
        EXPECT_EQ(rc.GetCode(), 9002) << c.user;
        EXPECT_EQ(rc.GetSecondaryCode(), EACCES) << c.user;
        EXPECT_EQ(rc.GetDomain(), ZQRC::Windows);
        EXPECT_EQ(rc.GetMethodName(), ZQSTRING("ZQNTProcess::StartProcess"));
        EXPECT_EQ(rc.GetComment(), ZQSTRING("GetLogonToken()\nProcess inactive ???"));
        EXPECT_NE(out.find("StartProcess at getLogonToken."), std::string::npos);
        EXPECT_EQ(out.find("uid "), std::string::npos) << "a child ran";
        EXPECT_EQ(out.find(c.password), std::string::npos) << "password in the output";
        EXPECT_EQ(allTexts(rc).find(c.password), std::string::npos) << "password in the record";
        // Nothing runs, so the object may start again.
        EXPECT_EQ(process->TerminateProcess().GetCode(), 9005);
    }
}

}  // namespace
