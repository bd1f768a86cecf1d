#include "ZQUser.h"

#include "ZQConfiguration.h"
#include "controlsql.h"
#include "loggedonuser.h"
#include "qmdfailure.h"
#include "qmdtrace.h"
#include "rowcolumns.h"
#include "secmodule.h"
#include "textbinding.h"

namespace {

const bool registered = DIRBase::registerKind<ZQUser>(DIRBase::ZQUserType);

using rowcol::Form;

// The columns of ZQUSER after the common head, in the order they are written.
enum Column {
    kUserid,
    kPassword,
    kLockOutInd,
    kDefault,
    kBinaryPassword,
    kEncrypted,
    kEmailAddress,
    kMailServer,
    kContact,
    kCount
};
constexpr rowcol::Spec kSpecs[kCount] = {
    {.name = "userid", .form = Form::Text, .width = 128},
    {.name = "password", .form = Form::Text, .width = 20},
    {.name = "lockOutInd", .form = Form::Integer},
    {.name = "ZQdefault", .form = Form::Small},
    {.name = "BinaryPassword", .form = Form::Secret, .width = 512},
    {.name = "encrypted", .form = Form::Small},
    {.name = "EmailAddress", .form = Form::Text, .width = 512},
    {.name = "MailServer", .form = Form::Text, .width = 255},
    {.name = "contact", .form = Form::Text, .width = 64},
};

ZQSTRING table() { return ZQConfiguration::getPrefix() + ".ZQUser"; }

}  // namespace

std::atomic<ZQUser*> ZQUser::loggedOnUser{nullptr};

ZQUser::ZQUser() {
    (void)registered;
    type = ZQUserType;
    longDescription.setName("ZQUser");
    securityGroupList = std::make_unique<RelationCollection<SecurityGroup>>(
        this, "User_TO_SecGr_Rel", 0, SecurityGroupType, 0);
    ++instCounter[type];
}

ZQUser::~ZQUser() {
    if (loggedOnUser == this) (void)setLoggedOnUser(nullptr);
    --instCounter[type];
}

ZQRC ZQUser::setUserid(const ZQSTRING& newUserid) {
    if (newUserid.size() > kUseridUnits) return qmd::failure(qmd::kTooLong, kUserModule);
    userid = newUserid;
    return ZQRC();
}

ZQRC ZQUser::create(int isnew) {
    QmdTrace trace("ZQUser::create(int isnew)");
    // Empty password: the older column and the binary form both empty.
    rowcol::Values values(kCount);
    values[kUserid] = userid;
    DIRInsert insert(table());
    rowcol::WrittenRow written(kSpecs, values);
    (void)written.addTo(insert);  // recording the columns cannot fail
    qmd::Statement statement(qmd::controlConnection());
    const ZQRC rc = SQLInsert(isnew, insert, statement);
    if (rc != 0) return qmd::duplicateKey(rc, kUserModule, "ZQUser::create", {kUserClass, name});
    valid = 1;
    return rc;
}

ZQRC ZQUser::retrieveId(DIRId& usrid) {
    QmdTrace trace("ZQUser::retrieveId(DIRId & usrid)");
    constexpr const char* kMethod = "ZQUser::retrieveId";
    qmd::Statement cursor(qmd::controlConnection());
    DIRSelect select(table(), "");
    WideColumn storedUserid(kUseridUnits);
    ZQRC rc = select.addCol("userid", storedUserid);
    if (rc == 0) rc = SQLSelectId(select, usrid, cursor);
    if (rc != 0) return rc;
    if (SQLFetch(select, cursor, rc) != 1) {
        if (rc != 0) return rc;
        return qmd::failure(qmd::kNotFound, kUserModule, kMethod, {kUserClass, usrid.toString()});
    }
    userid = storedUserid.value();
    valid = 1;
    longDescription.unload();
    return rc;
}

ZQRC ZQUser::setLoggedOnUser(ZQUser* loggedUser) {
    if (loggedUser == nullptr) {
        loggedOnUser = nullptr;
        clearLoggedOnUser();
        return ZQRC();
    }
    if (loggedUser->valid == 0)
        return qmd::failure(qmd::kNotStored, kUserModule, "ZQUser::setLoggedOnUser",
                            {kUserClass, "loggedonuser"});
    loggedOnUser = loggedUser;
    setLoggedOnUserId(loggedUser->userid);
    return ZQRC();
}

ZQUser* ZQUser::getLoggedOnUser() { return loggedOnUser; }
