// ZQabsProcess: one child program, obtained from ZQabsFactory::CreateProcessW.
// The command line is the folder, the program and the argument text; it is
// split into an argument vector (blanks separate, double quotes group) and
// started without a shell. Deleting the object never ends the child.
#pragma once

#include <functional>
#include <string>

#include "ZQRC.h"
#include "ZQSTRING.h"

class ZQabsProcess {
public:
    ZQabsProcess(const ZQSTRING& program, const ZQSTRING& folder, const ZQSTRING& arguments,
                 int newConsole);
    virtual ~ZQabsProcess();

    // Starts the child under the user named (name, or domain\name) after
    // checking the password; with an empty user or password, under the
    // caller's own account. 9002 when the log-on or the start fails, 9004
    // when the object is already running.
    virtual ZQRC StartProcess(const ZQSTRING& user, const ZQSTRING& password);
    // Starts the child under the caller's account: 9002 when it cannot be
    // started, 9004 when the object is already running.
    virtual ZQRC StartProcess();
    // Ends the child: 9003 when that fails, 9005 when the object is not running.
    virtual ZQRC TerminateProcess();
    // The process id of the child started last; 0 before a start succeeded
    // and after TerminateProcess.
    virtual int GetProcessId() const;
    // Waits at most milliseconds for the child started last to end: true
    // once it has exited (it is reaped by a thread of its own) or when no
    // child runs, false when the time ran out.
    virtual bool WaitForEnd(unsigned int milliseconds);
    // Tells the end of the child started last to handler, once, on the
    // thread that reaps it (at once when it has ended already), with how it
    // ended ("exit status 3", "killed by signal 9"). A new handler replaces
    // the old one; once WatchEnd(nullptr) has returned, none runs any more,
    // so a handler may use what its caller frees after that.
    using EndHandler = std::function<void(const std::string& how)>;
    virtual void WatchEnd(EndHandler handler);

    ZQabsProcess(const ZQabsProcess&) = delete;
    ZQabsProcess& operator=(const ZQabsProcess&) = delete;

protected:
    ZQSTRING program;    // file name or path of the program
    ZQSTRING folder;     // folder that holds the program; may be empty
    ZQSTRING arguments;  // argument text behind the program
    int newConsole;      // non-zero: the child gets a session of its own
    int running = 0;     // 1 once a start succeeded, 0 again after TerminateProcess
};
