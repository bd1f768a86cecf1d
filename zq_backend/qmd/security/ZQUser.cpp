// The object, its relation collections and the setters.
#include "ZQUser.h"

#include <string.h>

#include "BusinessView.h"
#include "SecurityGroup.h"
#include "qmdfailure.h"
#include "qmdtrace.h"
#include "secmodule.h"
#include "storedtext.h"

namespace {

const bool registered = DIRBase::registerKind<ZQUser>(DIRBase::ZQUserType);

}  // namespace

std::atomic<ZQUser*> ZQUser::loggedOnUser{nullptr};

ZQUser::ZQUser()
    // In this order: the order in which destroyRelations walks them.
    : securityGroupList(std::make_unique<RelationCollection<SecurityGroup>>(
          this, "User_TO_SecGr_Rel", 0, SecurityGroupType, 0)),
      notifyBVList(std::make_unique<RelationCollection<BusinessView>>(this, "BV_NOTIFY_USERS", 1,
                                                                      BusinessViewType, 0)) {
    (void)registered;
    type = ZQUserType;
    longDescription.setName("ZQUser");
    ++instCounter[type];
}

ZQUser::~ZQUser() {
    if (loggedOnUser == this) (void)setLoggedOnUser(nullptr);
    forgetPassword();
    listing.close();
    sourceIRList.clear();
    targetIRList.clear();
    securityGroupList.reset();
    notifyBVList.reset();
    --instCounter[type];
}

void ZQUser::forgetPassword() {
    std::u16string& units = password;
    explicit_bzero(units.data(), units.size() * sizeof(char16_t));
    password = ZQSTRING();
    explicit_bzero(verifier.data(), verifier.size());
    verifier.clear();
}

// The record names no value: it may be a password.
ZQRC ZQUser::setLimited(ZQSTRING& field, const ZQSTRING& value, std::size_t limit) {
    if (value.size() > limit || !qmd::isStorableText(value)) return qmd::failure(qmd::kTooLong, kUserModule);
    field = value;
    return ZQRC();
}

ZQRC ZQUser::setUserid(const ZQSTRING& newUserid) {
    QmdTrace trace("ZQUser::setUserid(const ZQSTRING & newUserid)");
    return setLimited(userid, newUserid, kUseridUnits);
}

ZQRC ZQUser::setPassword(const ZQSTRING& newPassword) {
    QmdTrace trace("ZQUser::setPassword(const ZQSTRING & newPassword)");
    if (newPassword.size() > kPasswordUnits || !qmd::isStorableText(newPassword))
        return qmd::failure(qmd::kTooLong, kUserModule);
    // The new password replaces whatever the object held, verifier included.
    forgetPassword();
    password = newPassword;
    return ZQRC();
}

ZQRC ZQUser::setEmailAddress(const ZQSTRING& newAddress) {
    QmdTrace trace("ZQUser::setEmailAddress(const ZQSTRING & newAddress)");
    return setLimited(emailAddress, newAddress, kEmailAddressUnits);
}

ZQRC ZQUser::setMailServer(const ZQSTRING& newServer) {
    QmdTrace trace("ZQUser::setMailServer(const ZQSTRING & newServer)");
    mailServer = newServer;
    return ZQRC();
}

ZQRC ZQUser::setContact(const ZQSTRING& newContact) {
    QmdTrace trace("ZQUser::setContact(const ZQSTRING & newContact)");
    return setLimited(contact, newContact, kContactUnits);
}

ZQRC ZQUser::setZQdefault(int value) {
    QmdTrace trace("ZQUser::setZQdefault(ZQBOOL value)");
    ZQdefault = value;
    return ZQRC();
}
