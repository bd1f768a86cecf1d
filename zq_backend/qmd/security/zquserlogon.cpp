// The logged-on user, the password check, lock-out, the rights check
// through the user's security groups, and the locked wrappers that the
// server calls.
#include "SecurityGroup.h"
#include "UserFunction.h"
#include "ZQUser.h"
#include "loggedonuser.h"
#include "passwordcipher.h"
#include "passwordverifier.h"
#include "qmdfailure.h"
#include "qmdtrace.h"
#include "secmodule.h"

ZQRC ZQUser::setLoggedOnUser(ZQUser* loggedUser) {
    QmdTrace trace("ZQUser::setLoggedOnUser(ZQUser * loggedUser)");
    if (loggedUser == nullptr) {
        loggedOnUser = nullptr;
        clearLoggedOnUser();
        return ZQRC();
    }
    if (loggedUser->valid == 0)
        return qmd::failure(qmd::kNotStored, kUserModule, "ZQUser::setLoggedOnUser",
                            {kUserClass, "loggedonuser"});
    loggedOnUser = loggedUser;
    setLoggedOnUserId(loggedUser->userid, loggedUser->getDIRId());
    return ZQRC();
}

ZQUser* ZQUser::getLoggedOnUser() { return loggedOnUser; }

int ZQUser::isLoggedOnUser() const {
    const ZQUser* loggedOn = loggedOnUser;
    return loggedOn != nullptr && loggedOn->getDIRId() == id ? 1 : 0;
}

int ZQUser::verifyPassword(const ZQSTRING& verpassword) const {
    QmdTrace trace("ZQUser::verifyPassword(const ZQSTRING & verpassword)");
    // A stored verifier: derived with its own salt and cost. An empty text
    // is never hashed: it matches only an empty password.
    if (password.empty() && !verifier.empty())
        return !verpassword.empty() && passwordMatchesVerifier(verpassword, verifier) ? 1 : 0;
    // A password in clear (set, or loaded from an older form), unit for unit.
    return constantTimeEqual(littleEndianBytes(password), littleEndianBytes(verpassword)) ? 1 : 0;
}

ZQRC ZQUser::lockOut() {
    QmdTrace trace("ZQUser::lockOut()");
    lockOutInd = 1;
    return ZQRC();
}

ZQRC ZQUser::unLock() {
    QmdTrace trace("ZQUser::unLock()");
    lockOutInd = 0;
    return ZQRC();
}

int ZQUser::canUserAccessFunction(const ZQSTRING& in_ufunname, ZQRC& rc) {
    QmdTrace trace("ZQUser::canUserAccessFunction(const ZQSTRING & in_ufunname, ZQRC & rc)");
    if (valid != 1) {
        rc = qmd::failure(qmd::kNotStored, kUserModule, "ZQUser::canUserAccessFunction",
                          {kUserClass, name});
        return 0;
    }
    const std::string wanted = in_ufunname.toAscii();
    for (SecurityGroup* group = securityGroupList->getFirst(rc); group != nullptr && rc == 0;
         group = securityGroupList->getNext(rc)) {
        RelationCollection<UserFunction>* functions = group->getUserFunctionList();
        for (UserFunction* fn = functions->getFirst(rc); fn != nullptr && rc == 0;
             fn = functions->getNext(rc)) {
            if (fn->getName().toAscii() == wanted) return 1;
        }
        if (rc != 0) break;
    }
    return 0;
}

ZQRC ZQUser::sync_retrieveByUserID(const ZQSTRING& in_userid) {
    return sync("ZQUser::sync_retrieveByUserID", [&] { return retrieveByUserID(in_userid); });
}

int ZQUser::sync_canUserAccessFunction(const ZQSTRING& in_ufunname, ZQRC& rc) {
    return sync("ZQUser::sync_canUserAccessFunction", rc,
                [&] { return canUserAccessFunction(in_ufunname, rc); });
}

int ZQUser::sync_verifyPassword(const ZQSTRING& verpassword) const {
    return verifyPassword(verpassword);
}
