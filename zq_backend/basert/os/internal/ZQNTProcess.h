// ZQNTProcess: a ZQabsProcess over fork and exec, with log-on through PAM
// for a child under another account. Internal to basert.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ZQabsProcess.h"
#include "logon.h"

class ZQNTProcess : public ZQabsProcess {
public:
    enum logonType { none = 0, batch = 1, service = 2, interactive = 3 };

    ZQNTProcess(const ZQSTRING& program, const ZQSTRING& folder, const ZQSTRING& arguments,
                int newConsole);
    ~ZQNTProcess() override;

    ZQRC StartProcess(const ZQSTRING& user, const ZQSTRING& password) override;
    ZQRC StartProcess() override;
    ZQRC TerminateProcess() override;
    int GetProcessId() const override;
    bool WaitForEnd(unsigned int milliseconds) override;
    void WatchEnd(EndHandler handler) override;

    // The command line split into an argument vector (splitCommandLine).
    static std::vector<std::string> SplitCommandLine(const ZQSTRING& commandLine);

    struct Child;  // the started child, shared with the thread that reaps it

protected:
    // The folder, a slash unless it ends in one, the program, a blank and
    // the arguments; just program, blank and arguments for an empty folder.
    virtual ZQSTRING MakeCommandLine();
    // Logs user (name, or domain\name) on with password; type tells how
    // (batch, the only kind here) or stays as it was when the log-on failed.
    std::optional<win::LogonToken> GetLogonToken(const ZQSTRING& user, const ZQSTRING& password,
                                                 logonType& type, ZQRC& rc);
    // Whether this process may start a child under another account; the
    // privilege is that of changing user, whatever its name. Disabling
    // always succeeds.
    ZQRC TogglePrivilege(const char16_t* name, int enable);

private:
    // Starts the command line under account (null: the caller's).
    ZQRC start(const ZQSTRING& commandLine, const win::LogonToken* account);

    std::shared_ptr<Child> handle_;  // null until a start succeeds
};
