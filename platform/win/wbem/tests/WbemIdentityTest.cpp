// Client calls, thread tokens and programs started under them.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "ScratchFolder.h"
#include "otheraccount.h"
#include "targetpaths.h"
#include "utf8.h"
#include "wbemtesting.h"
#include "wintoken.h"

namespace {

win::LogonToken account(uid_t uid, const char* name) {
    win::LogonToken t;
    t.uid = uid;
    t.gid = uid;
    t.user = name;
    t.groups = {gid_t(uid)};
    return t;
}

win::LogonToken self() {
    win::LogonToken t = account(geteuid(), "self");
    t.gid = getegid();
    t.groups = {getegid()};
    return t;
}

uid_t tokenUid() {
    HANDLE token = nullptr;
    if (!OpenThreadToken(GetCurrentThread(), TOKEN_ALL_ACCESS, FALSE, &token)) return uid_t(-1);
    win::LogonToken held;
    EXPECT_TRUE(kvtWbemTokenAccount(token, &held));
    EXPECT_TRUE(CloseHandle(token));
    return held.uid;
}

TEST(WbemIdentity, AThreadWithoutImpersonationHasNoToken) {
    HANDLE token = nullptr;
    EXPECT_FALSE(OpenThreadToken(GetCurrentThread(), TOKEN_ALL_ACCESS, FALSE, &token));
    EXPECT_EQ(GetLastError(), ERROR_NO_TOKEN);
    EXPECT_EQ(CoImpersonateClient(), E_FAIL);  // no call to impersonate
    kvt::wbem::ClientCall call(account(4001, "alice"));
    EXPECT_FALSE(OpenThreadToken(GetCurrentThread(), TOKEN_ALL_ACCESS, FALSE, &token));
    EXPECT_EQ(GetLastError(), ERROR_NO_TOKEN);  // a handler that forgot to impersonate
}

TEST(WbemIdentity, ImpersonationYieldsTheCallersIdentityAndEndsWithTheCall) {
    {
        kvt::wbem::ClientCall call(account(4001, "alice"));
        ASSERT_EQ(CoImpersonateClient(), S_OK);
        EXPECT_EQ(tokenUid(), 4001u);
        HANDLE token = nullptr, primary = nullptr;
        ASSERT_TRUE(OpenThreadToken(GetCurrentThread(), TOKEN_DUPLICATE, FALSE, &token));
        ASSERT_TRUE(DuplicateTokenEx(token, MAXIMUM_ALLOWED, nullptr, SecurityImpersonation, TokenPrimary, &primary));
        alignas(8) unsigned char buffer[64];
        DWORD needed = 0;
        EXPECT_FALSE(GetTokenInformation(primary, TokenUser, buffer, 4, &needed));
        EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
        ASSERT_TRUE(GetTokenInformation(primary, TokenUser, buffer, sizeof buffer, &needed));
        EXPECT_EQ(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid->SubAuthority[1], 4001u);
        EXPECT_TRUE(CloseHandle(token));
        EXPECT_TRUE(CloseHandle(primary));
        EXPECT_FALSE(CloseHandle(primary));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        EXPECT_EQ(CoRevertToSelf(), S_OK);
        EXPECT_EQ(tokenUid(), uid_t(-1));
        ASSERT_EQ(CoImpersonateClient(), S_OK);
    }
    // The call's end took its token with it.
    EXPECT_EQ(tokenUid(), uid_t(-1));
}

TEST(WbemIdentity, SetThreadTokenHandsAClientsTokenToAnotherThread) {
    HANDLE token = nullptr;
    {
        kvt::wbem::ClientCall call(account(4002, "bob"));
        ASSERT_EQ(CoImpersonateClient(), S_OK);
        HANDLE opened = nullptr;
        ASSERT_TRUE(OpenThreadToken(GetCurrentThread(), TOKEN_ALL_ACCESS, FALSE, &opened));
        ASSERT_TRUE(DuplicateToken(opened, SecurityImpersonation, &token));
        CloseHandle(opened);
    }
    uid_t seen = 0;
    std::thread worker([&] {
        EXPECT_TRUE(SetThreadToken(nullptr, token));
        seen = tokenUid();
        EXPECT_TRUE(SetThreadToken(nullptr, nullptr));
        EXPECT_EQ(tokenUid(), uid_t(-1));
    });
    worker.join();
    EXPECT_EQ(seen, 4002u);
    EXPECT_TRUE(CloseHandle(token));
}

TEST(WbemIdentity, CallsOnFourThreadsEachSeeTheirOwnIdentity) {
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (uid_t t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int k = 0; k < 500; ++k) {
                kvt::wbem::ClientCall call(account(5000 + t, "client"));
                if (CoImpersonateClient() != S_OK || tokenUid() != 5000 + t) ++wrong;
                CoRevertToSelf();
            }
            if (tokenUid() != uid_t(-1)) ++wrong;
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(wrong.load(), 0);
}

// A program started under a primary token of the account; the result of
// CreateProcessAsUserW, its error and its information.
struct Started {
    BOOL ok;
    DWORD error;
    PROCESS_INFORMATION info{};
};

Started startAs(const win::LogonToken& who, const std::string& commandLine, const char16_t* environment = nullptr,
                DWORD flags = 0) {
    kvt::wbem::ClientCall call(who);
    EXPECT_EQ(CoImpersonateClient(), S_OK);
    HANDLE token = nullptr, primary = nullptr;
    EXPECT_TRUE(OpenThreadToken(GetCurrentThread(), TOKEN_DUPLICATE, FALSE, &token));
    EXPECT_TRUE(DuplicateTokenEx(token, MAXIMUM_ALLOWED, nullptr, SecurityImpersonation, TokenPrimary, &primary));
    std::u16string line = rw::utf8ToUtf16(commandLine);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    Started s{};
    s.ok = CreateProcessAsUserW(primary, nullptr, line.data(), nullptr, nullptr, FALSE,
                                NORMAL_PRIORITY_CLASS | DETACHED_PROCESS | flags,
                                const_cast<char16_t*>(environment), nullptr, &startup, &s.info);
    s.error = GetLastError();
    CloseHandle(token);
    CloseHandle(primary);
    CoRevertToSelf();
    return s;
}

std::string idsIn(const std::string& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

TEST(WbemIdentity, AProgramStartedAsTheCallerWaitsAndExits) {
    zqtest::ScratchFolder scratch;
    const std::string out = scratch.file("ids");
    Started s = startAs(self(), std::string("\"") + WBEM_CHILD + "\" \"" + out + "\" 1 128");
    ASSERT_TRUE(s.ok) << s.error;
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(s.info.hProcess, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(s.info.hProcess, 10), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(s.info.hProcess, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeProcess(s.info.hProcess, &code));
    EXPECT_EQ(code, 128u);
    EXPECT_EQ(idsIn(out), std::to_string(getuid()) + " " + std::to_string(getgid()));
    EXPECT_TRUE(CloseHandle(s.info.hProcess));
    EXPECT_TRUE(CloseHandle(s.info.hThread));
    EXPECT_EQ(WaitForSingleObject(s.info.hProcess, 0), WAIT_FAILED);
}

TEST(WbemIdentity, AnEnvironmentBlockSetsItsVariablesOverTheCallers) {
    zqtest::ScratchFolder scratch;
    const std::string out = scratch.file("ids");
    const std::string line = std::string("\"") + WBEM_CHILD + "\" \"" + out + "\"";
    const char16_t block[] = u"WBEM_CHILD_MARK=seen\0OTHER=1\0";
    Started s = startAs(self(), line, block, CREATE_UNICODE_ENVIRONMENT);
    ASSERT_TRUE(s.ok) << s.error;
    EXPECT_EQ(WaitForSingleObject(s.info.hProcess, INFINITE), WAIT_OBJECT_0);
    std::ifstream in(out);
    std::string ids, mark;
    std::getline(in, ids);
    std::getline(in, mark);
    EXPECT_EQ(mark, "seen");
    CloseHandle(s.info.hProcess);
    CloseHandle(s.info.hThread);
    // A block without its flag, or with a text that is no variable, starts nothing.
    for (const auto& [text, flags] : {std::pair<const char16_t*, DWORD>{block, 0},
                                      {u"NOEQUALS\0", CREATE_UNICODE_ENVIRONMENT},
                                      {u"=x\0", CREATE_UNICODE_ENVIRONMENT}}) {
        s = startAs(self(), line, text, flags);
        EXPECT_FALSE(s.ok);
        EXPECT_EQ(s.error, ERROR_INVALID_PARAMETER);
    }
}

TEST(WbemIdentity, AProgramThatDoesNotExistOrALoneNameIsNotFound) {
    Started s = startAs(self(), "/nonexistent/program");
    EXPECT_FALSE(s.ok);
    EXPECT_EQ(s.error, ERROR_FILE_NOT_FOUND);
    s = startAs(self(), "sh -c true");  // never along PATH
    EXPECT_FALSE(s.ok);
    EXPECT_EQ(s.error, ERROR_FILE_NOT_FOUND);
}

TEST(WbemIdentity, AProgramStartedAsAnotherAccountRunsWithItsIds) {
    if (geteuid() != 0) GTEST_SKIP() << "changing user needs root";
    const passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr) GTEST_SKIP() << "no account nobody";
    if (!zqtest::runnableBy(nobody->pw_uid, nobody->pw_gid, WBEM_CHILD))
        GTEST_SKIP() << "the account nobody cannot reach the build's programs (a checkout in a private folder)";
    zqtest::ScratchFolder scratch;
    chmod(scratch.path().c_str(), 0777);
    const std::string out = scratch.file("ids");
    win::LogonToken who = account(nobody->pw_uid, "nobody");
    who.gid = nobody->pw_gid;
    who.groups = {nobody->pw_gid};
    Started s = startAs(who, std::string(WBEM_CHILD) + " " + out);
    ASSERT_TRUE(s.ok) << s.error;
    EXPECT_EQ(WaitForSingleObject(s.info.hProcess, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(idsIn(out), std::to_string(nobody->pw_uid) + " " + std::to_string(nobody->pw_gid));
    CloseHandle(s.info.hProcess);
    CloseHandle(s.info.hThread);
}

TEST(WbemIdentity, AnotherAccountWithoutThePrivilegeIsRefused) {
    // Run where the process may not change user: as root, in a child that
    // has dropped to another account first.
    auto attempt = [] {
        uid_t other = geteuid() == 0 ? 0 : geteuid() + 1;
        Started s = startAs(account(other, "someone"), std::string(WBEM_CHILD) + " /dev/null");
        std::_Exit(!s.ok && s.error == ERROR_PRIVILEGE_NOT_HELD ? 0 : 1);
    };
    if (geteuid() != 0) {
        if (win::canChangeUser()) GTEST_SKIP() << "this process holds the privilege to change user";
        EXPECT_EXIT(attempt(), ::testing::ExitedWithCode(0), "");
        return;
    }
    const passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr) GTEST_SKIP() << "no account nobody to drop to";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            if (setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0) std::_Exit(2);
            attempt();
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
