// Running a program to its end as the client.
#include "startprocess.h"

#include <unistd.h>

#include "instances.h"
#include "wintoken.h"
#include "wmitrace.h"

extern char** environ;

namespace {

constexpr uint32_t kTraceStartProcess = 0x1BC000DC;
constexpr DWORD kSignalledExit = 128;

// The caller's environment with the variables set over it, as a block.
std::u16string environmentBlock(const std::vector<std::string>& variables) {
    std::u16string block;
    auto named = [](const std::string& text) { return text.substr(0, text.find('=') + 1); };
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string text(*entry);
        if (text.find('=') == 0 || text.find('=') == std::string::npos) continue;
        bool replaced = false;
        for (const std::string& v : variables) replaced = replaced || named(v) == named(text);
        if (!replaced) block += wmiWide(text) + u'\0';
    }
    for (const std::string& v : variables) block += wmiWide(v) + u'\0';
    return block + u'\0';
}

}  // namespace

void wmiStartProcessAsClient(const std::string& application, const std::u16string& commandLine,
                             const std::vector<std::string>& variables, struct sqlca& ca, wmiErrorRecord& err,
                             DWORD* processId, DWORD* exitCode) {
    mgmtprov::wmiTrace trace(kTraceStartProcess);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    HANDLE token = nullptr, primary = nullptr;
    if (!OpenThreadToken(GetCurrentThread(), TOKEN_DUPLICATE, FALSE, &token)) {
        wmiRecordSystemError(err, ca, u"OpenThreadToken", nullptr, GetLastError());
        return;
    }
    if (!DuplicateTokenEx(token, MAXIMUM_ALLOWED, nullptr, SecurityImpersonation, TokenPrimary, &primary)) {
        wmiRecordSystemError(err, ca, u"DuplicateTokenEx", nullptr, GetLastError());
        CloseHandle(token);
        return;
    }
    const std::u16string program = wmiWide(application);
    std::u16string line = commandLine;
    std::u16string block = environmentBlock(variables);
    PROCESS_INFORMATION info{};
    if (!CreateProcessAsUserW(primary, program.c_str(), line.data(), nullptr, nullptr, FALSE,
                              NORMAL_PRIORITY_CLASS | DETACHED_PROCESS | CREATE_UNICODE_ENVIRONMENT, block.data(),
                              nullptr, &startup, &info)) {
        wmiRecordSystemError(err, ca, u"CreateProcessAsUserW", commandLine.c_str(), GetLastError());
    } else {
        if (WaitForSingleObject(info.hProcess, INFINITE) == WAIT_FAILED) {
            wmiRecordSystemError(err, ca, u"WaitForSingleObject", nullptr, GetLastError());
        } else {
            if (processId) *processId = info.dwProcessId;
            DWORD code = 0;
            if (!GetExitCodeProcess(info.hProcess, &code))
                wmiRecordSystemError(err, ca, u"GetExitCodeProcess", commandLine.c_str(), GetLastError());
            else if (code == kSignalledExit)
                wmiRecordSystemError(err, ca, u"GetExitCodeProcess", commandLine.c_str(), kSignalledExit);
            *exitCode = code;
        }
        CloseHandle(info.hProcess);
        CloseHandle(info.hThread);
    }
    CloseHandle(primary);
    CloseHandle(token);
}
