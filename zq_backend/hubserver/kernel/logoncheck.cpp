#include "logoncheck.h"

#include <sys/random.h>

#include <cstring>

#include "ControlWork.h"
#include "DIRBase.h"
#include "ZQConfiguration.h"
#include "ZQUser.h"
#include "kernelreport.h"
#include "passwordverifier.h"
#include "servercodes.h"
#include "trace.h"

namespace {

constexpr const char* kMethod = "LogonCheck::check";
constexpr const char* kFailuresRow = "MAXLOGONFAILURES";

// A verifier of a password that nobody knows, drawn once: what an unknown
// user's password is hashed against.
const std::string& dummyVerifier() {
    static const std::string verifier = [] {
        char16_t units[16] = {};
        (void)!getrandom(units, sizeof units, 0);
        std::string made, reason;
        (void)makePasswordVerifier(std::u16string_view(units, std::size(units)), made, reason);
        explicit_bzero(units, sizeof units);
        return made;
    }();
    return verifier;
}

void dummyHash(const ZQSTRING& password) { (void)passwordMatchesVerifier(password, dummyVerifier()); }

int failureLimit() {
    ZQRC rc;
    const int most = ZQConfiguration::getValueInt(COMP_RTK, kFailuresRow, rc);
    return rc == 0 && most > 0 ? most : LogonCheck::kDefaultFailures;
}

// Sets and stores the user's lock-out flag, and tells the logger; a flag
// that cannot be stored is reported.
void lockOut(ZQUser& person, int failures) {
    ControlWork work;
    ZQRC rc = work.start();
    if (rc == 0) rc = person.lockOut();
    if (rc == 0) rc = person.update();
    if (rc == 0) rc = work.commit();
    if (rc != 0) {
        logRunTimeError(rc, kMethod, srvcode::kLockOutNotStored, ZQSTRING(), 0, {person.getUserid()});
        return;
    }
    ZQRC warning;
    logKernelWarning(warning, kMethod, srvcode::kUserLockedOut, ZQSTRING(), 0,
                     {person.getUserid(), ZQSTRING::number(static_cast<long>(failures))});
}

}  // namespace

LogonCheck& LogonCheck::instance() {
    static LogonCheck check;
    return check;
}

LogonCheck::Outcome LogonCheck::check(const ZQSTRING& userid, const ZQSTRING& password, ZQUser& person) {
    if (password.empty()) return EmptyPassword;
    if (const ZQRC read = person.sync_retrieveByUserID(userid); read != 0) {
        dummyHash(password);
        if (DIRBase::isNotFound(read)) return UnknownUser;
        traceWrite("LogonCheck: the warehouse users could not be read, rc = " + std::to_string(read.GetCode()));
        return UserNotRead;
    }
    // A password of an older form is compared in clear: the dummy hash does
    // the work that a verifier's check does.
    if (person.getEncrypted() != ZQUser::OneWayVerifier) dummyHash(password);
    const bool right = person.sync_verifyPassword(password) == 1;
    if (person.getLockOutInd() != 0) return LockedOut;
    if (right) {
        forget(userid);
        return Accepted;
    }
    const int limit = failureLimit();
    if (countFailure(userid, limit)) lockOut(person, limit);
    return WrongPassword;
}

const char* LogonCheck::describe(Outcome outcome) {
    switch (outcome) {
    case Accepted: return "accepted";
    case EmptyPassword: return "no password";
    case UnknownUser: return "no user has the log-on id";
    case UserNotRead: return "the warehouse users could not be read";
    case WrongPassword: return "a wrong password";
    case LockedOut: return "the user is locked out";
    }
    return "?";
}

void LogonCheck::resetForTests() {
    std::lock_guard lock(mutex_);
    failures_.clear();
}

bool LogonCheck::countFailure(const ZQSTRING& userid, int limit) {
    std::lock_guard lock(mutex_);
    int& failures = failures_[userid];
    if (++failures < limit) return false;
    // From here the flag holds the user; an administrator's unlock gives the whole count again.
    failures_.erase(userid);
    return true;
}

void LogonCheck::forget(const ZQSTRING& userid) {
    std::lock_guard lock(mutex_);
    failures_.erase(userid);
}
