// Storing a user: create, update and destroyId, and the one-way form that
// every store gives a password in clear.
#include "ZQUser.h"
#include "controlsql.h"
#include "passwordverifier.h"
#include "qmdfailure.h"
#include "qmdtrace.h"
#include "secmodule.h"
#include "zqusercolumns.h"

// In the order the row is written. The older password column is always
// written empty; a password in clear is written as a new verifier (form
// 3), a verifier loaded from the row as it was, and no password as a
// zero-length value with `encrypted` as it was.
ZQRC ZQUser::rowValues(zqusercol::Values& values, const char* method) {
    namespace c = zqusercol;
    std::string binary = verifier;
    if (!password.empty()) {
        std::string reason;
        if (makePasswordVerifier(password, binary, reason) != 0)
            return qmd::failure(qmd::kNoVerifier, kUserModule, method, {kUserClass, name})
                .AddComment(ZQSTRING(reason));
    }
    values.assign(c::kCount, {});
    values[c::userid] = userid;
    values[c::password] = ZQSTRING();
    values[c::lockOutInd] = long{lockOutInd};
    values[c::ZQdefault] = long{static_cast<std::int16_t>(ZQdefault)};
    values[c::encrypted] = long{binary.empty() ? encrypted : std::int16_t{OneWayVerifier}};
    values[c::BinaryPassword] = std::move(binary);
    values[c::EmailAddress] = emailAddress;
    values[c::MailServer] = mailServer;
    values[c::contact] = contact;
    return ZQRC();
}

// The row holds what was written: a new verifier replaces the password in
// clear, which the object no longer needs.
void ZQUser::stored(const zqusercol::Values& values) {
    namespace c = zqusercol;
    const std::string& written = std::get<std::string>(values[c::BinaryPassword]);
    if (written.empty() || written == verifier) return;
    forgetPassword();
    verifier = written;
    encrypted = OneWayVerifier;
}

ZQRC ZQUser::checkUserid(const DIRId* self, int failCode, const char* method) {
    if (userid.empty()) return ZQRC();
    ZQUser holder;
    ZQRC rc = holder.retrieveByUserID(userid);
    if (DIRBase::isNotFound(rc)) return ZQRC();
    if (rc != 0) return rc;
    if (self != nullptr && holder.getDIRId() == *self) return ZQRC();
    return qmd::failure(failCode, kUserModule, method, {kUserClass, name});
}

ZQRC ZQUser::create(int isnew) {
    QmdTrace trace("ZQUser::create(ZQBOOL isnew)");
    constexpr const char* kMethod = "ZQUser::create";
    if (ZQRC rc = checkUserid(nullptr, qmd::kUseridTaken, kMethod); rc != 0) return rc;
    zqusercol::Values values;
    if (ZQRC rc = rowValues(values, kMethod); rc != 0) return rc;
    DIRInsert insert(zqusercol::table());
    rowcol::WrittenRow written(zqusercol::specs(), values);
    (void)written.addTo(insert);  // recording the columns cannot fail
    qmd::Statement statement(qmd::controlConnection());
    const ZQRC rc = SQLInsert(isnew, insert, statement);
    // Only a row that is there may be updated: a failed insert leaves the
    // user as unstored as it was.
    if (rc != 0) return qmd::duplicateKey(rc, kUserModule, kMethod, {kUserClass, name});
    valid = 1;
    stored(values);
    return rc;
}

ZQRC ZQUser::update() {
    QmdTrace trace("ZQUser::update()");
    constexpr const char* kMethod = "ZQUser::update";
    if (valid == 0)
        return qmd::failure(qmd::kNotStored, kUserModule, "ZQUSER::update", {kUserClass, name});
    if (ZQRC rc = checkUserid(&id, qmd::kDuplicateName, kMethod); rc != 0) return rc;
    zqusercol::Values values;
    if (ZQRC rc = rowValues(values, kMethod); rc != 0) return rc;
    DIRInsert insert(zqusercol::table());
    rowcol::WrittenRow written(zqusercol::specs(), values);
    (void)written.addTo(insert);  // recording the columns cannot fail
    qmd::Statement statement(qmd::controlConnection());
    const ZQRC rc = qmd::duplicateKey(SQLUpdate(insert, statement), kUserModule, kMethod,
                                      {kUserClass, name});
    if (rc == 0) stored(values);
    return rc;
}

ZQRC ZQUser::destroyId(DIRId& id, int destroyRel) {
    QmdTrace trace("ZQUser::destroyId(DIRId & id, ZQBOOL destroyRel)");
    constexpr const char* kMethod = "ZQUser::destroyId";
    const ZQUser* loggedOn = loggedOnUser;
    if (loggedOn == nullptr) return qmd::failure(qmd::kNoLoggedOnUser, kUserModule, kMethod);
    if (loggedOn->getDIRId() == id) return qmd::failure(qmd::kDestroyLoggedOnUser, kUserModule, kMethod);
    if (destroyRel != 0) {
        ZQUser user;
        ZQRC rc = user.retrieveId(id);
        if (rc != 0) return rc.AddComment(kMethod);
        if (rc = user.destroyRelations(id); rc != 0) return rc.AddComment(kMethod);
    }
    qmd::Statement statement(qmd::controlConnection());
    return SQLDeleteId(zqusercol::table(), id, statement);
}
