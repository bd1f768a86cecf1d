// LogonCheck: the check of a warehouse user's password, for the log-on
// (AUTHENTICATE_USER) and for the proof of every request that changes what
// the server does (kernelproof.h), with the lock-out.
//
// Lock-out: MAXLOGONFAILURES (configuration row of RTK; 5 when there is none
// or it is not positive) failed checks of a user in a row set the user's
// lock-out flag, stored at once, and the log-on refuses a locked-out user as
// before. A check that passes starts the count again. An administrator
// clears the flag through the user operations of the metadata library
// (unLock, then update); the user then has the whole count again. The
// counts are the server's, in memory: a new server starts them at 0, the
// flags stay.
//
// Every check does the same work whatever fails: one hash of the password
// against a one-way verifier, the user's own or, for an unknown user, a user
// whose password is still in an older form, or a user table that cannot be
// read, a dummy verifier made once per process. An empty password is never
// hashed and proves nobody. What failed goes to the server's trace only: the
// caller answers every failure with one code.
#pragma once

#include <map>
#include <mutex>
#include <string>

#include "ZQSTRING.h"

class ZQUser;

class LogonCheck {
public:
    // The default of MAXLOGONFAILURES.
    static constexpr int kDefaultFailures = 5;

    enum Outcome { Accepted, EmptyPassword, UnknownUser, UserNotRead, WrongPassword, LockedOut };

    static LogonCheck& instance();

    // Loads the user of the log-on id into person and checks the password.
    // A wrong password counts; the count's last one locks the user out.
    Outcome check(const ZQSTRING& userid, const ZQSTRING& password, ZQUser& person);
    // The outcome as the trace names it.
    static const char* describe(Outcome outcome);

    // For tests only: no counts, as in a new process.
    void resetForTests();

private:
    LogonCheck() = default;
    // Counts the failure; true when it is the last one the row allows.
    bool countFailure(const ZQSTRING& userid, int limit);
    void forget(const ZQSTRING& userid);

    std::mutex mutex_;
    std::map<std::u16string, int> failures_;
};
