// A management host's part in a client's call, as a program of its own for
// the tests under pam_wrapper: logs the client on (win::logonUser; the
// password comes from $WBEM_TEST_PASSWORD, never from the command line),
// serves a call of that identity (ClientCall, CoImpersonateClient), and
// starts "program out-file" under the thread's token as a provider does.
// Prints "uid=<token's uid> exit=<program's exit code>"; ends with 0, with 10
// when the log-on is refused, 11 when the program cannot be started.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "utf8.h"
#include "wintoken.h"

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    const char* password = std::getenv("WBEM_TEST_PASSWORD");
    win::LogonToken account;
    std::string reason;
    if (win::logonUser(argv[1], "", password ? password : "", account, reason) != 0) {
        std::printf("logon refused: %s\n", reason.c_str());
        return 10;
    }
    // The wrappers serve the log-on only: a program that runs as another
    // account cannot set pam_wrapper up, and has no log-on to make.
    unsetenv("LD_PRELOAD");
    unsetenv("PAM_WRAPPER");
    kvt::wbem::ClientCall call(account);
    if (CoImpersonateClient() != S_OK) return 12;
    HANDLE token = nullptr, primary = nullptr;
    if (!OpenThreadToken(GetCurrentThread(), TOKEN_DUPLICATE, FALSE, &token) ||
        !DuplicateTokenEx(token, MAXIMUM_ALLOWED, nullptr, SecurityImpersonation, TokenPrimary, &primary))
        return 13;
    std::u16string line = rw::utf8ToUtf16(std::string("\"") + argv[2] + "\" \"" + argv[3] + "\"");
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!CreateProcessAsUserW(primary, nullptr, line.data(), nullptr, nullptr, FALSE,
                              NORMAL_PRIORITY_CLASS | DETACHED_PROCESS, nullptr, nullptr, &startup, &started)) {
        std::printf("start refused: %u\n", unsigned(GetLastError()));
        return 11;
    }
    DWORD code = 0;
    if (WaitForSingleObject(started.hProcess, INFINITE) != WAIT_OBJECT_0 || !GetExitCodeProcess(started.hProcess, &code))
        return 14;
    std::printf("uid=%u exit=%u\n", unsigned(account.uid), unsigned(code));
    CloseHandle(started.hProcess);
    CloseHandle(started.hThread);
    CloseHandle(primary);
    CloseHandle(token);
    CoRevertToSelf();
    return 0;
}
