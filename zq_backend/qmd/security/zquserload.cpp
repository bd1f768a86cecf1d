// Loading a user: by name, the default user, by id, by log-on id, and the
// row loader that the listings share.
#include <sqlext.h>

#include <algorithm>

#include "ZQUser.h"
#include "controlsql.h"
#include "irsecrets.h"
#include "qmdfailure.h"
#include "qmdtrace.h"
#include "secmodule.h"
#include "textbinding.h"
#include "zqusercolumns.h"

namespace {

using rowcol::bytes;
using rowcol::number;
using rowcol::text;

constexpr std::size_t kNameChars = 80;  // the width of the name column

}  // namespace

ZQRC ZQUser::loadRow(const rowcol::FetchedRow& row, Loader loader) {
    namespace c = zqusercol;
    const zqusercol::Values& v = row.own;
    const auto form = static_cast<std::int16_t>(number(v[c::encrypted]));
    const std::string oldColumn = bytes(v[c::password]);
    const irsecret::SecretOwner owner{kUserModule, kUserClass, row.name};
    const char* method = "ZQUser::loadRow";
    // The passwords first: a key that cannot be read leaves the object as it was.
    ZQSTRING newOldPassword(oldColumn);
    ZQSTRING newPassword;
    std::string newVerifier;
    ZQRC rc;
    if (loader == Loader::Deciphered)
        rc = irsecret::decipherEightBit(oldColumn, newOldPassword, method, owner);
    // The password the row holds, by its form. A row not yet migrated from
    // the older column verifies against that column, never against an
    // empty binary value.
    if (rc == 0) {
        switch (form) {
        case OneWayVerifier:
            newVerifier = bytes(v[c::BinaryPassword]);
            break;
        case ClearOldColumn:
            newPassword = ZQSTRING(oldColumn);
            break;
        case Enciphered8Bit:
            rc = irsecret::decipherEightBit(oldColumn, newPassword, method, owner);
            break;
        default:
            // A value read with its length gives at most half as many units
            // as it has bytes, up to its first zero unit.
            rc = irsecret::decipher(bytes(v[c::BinaryPassword]), newPassword, method, owner);
            break;
        }
    }
    if (rc != 0) return rc;

    id = row.id;
    updatedBy = row.updatedBy;
    updateTs = row.updateTs;
    name = row.name;
    shortDescription = row.shortDescription;
    state = Read;
    userid = text(v[c::userid]);
    oldPassword = newOldPassword;
    lockOutInd = static_cast<int>(number(v[c::lockOutInd]));
    ZQdefault = static_cast<int>(number(v[c::ZQdefault]));
    encrypted = form;
    forgetPassword();
    password = newPassword;
    verifier = std::move(newVerifier);
    emailAddress = text(v[c::EmailAddress]);
    mailServer = text(v[c::MailServer]);
    contact = text(v[c::contact]);
    valid = 1;
    // The long description and the related objects of this row are read on
    // their next use, not those of the user loaded before; the resource
    // lists pointed into the groups that go with them.
    longDescription.unload();
    sourceIRList.clear();
    targetIRList.clear();
    for (RelationCollectionBase* collection : collections) collection->unload();
    return rc;
}

ZQRC ZQUser::loadFirst(DIRSelect& select, ZQOdbcCursor& cursor, ZQUserCols_t& cols, bool& found) {
    std::deque<rowcol::FetchedRow> rows;
    ZQRC rc = fetchRows(select, cursor, cols, 1, rows);
    found = rc == 0 && !rows.empty();
    if (!found) return rc;
    return loadRow(rows.front(), Loader::Deciphered);
}

ZQRC ZQUser::retrieve(const ZQSTRING& nameparm) {
    QmdTrace trace("ZQUser::retrieve(const ZQSTRING & nameparm)");
    constexpr const char* kMethod = "ZQUser::retrieve";
    qmd::Statement cursor(qmd::controlConnection());
    DIRSelect select(zqusercol::table(), "WHERE   name = ?");
    ZQUserCols_t cols;
    WideParameter wanted(nameparm);
    ZQRC rc = select.addParm(1, wanted, SQL_VARCHAR, std::max(kNameChars, nameparm.size()));
    if (rc == 0) rc = cols.addTo(select);
    if (rc == 0) rc = SQLSelect(select, cursor);
    if (rc != 0) return rc.AddComment("Called from ZQUser::retrieve");
    bool found = false;
    rc = loadFirst(select, cursor, cols, found);
    if (rc != 0 || found) return rc;
    return qmd::failure(qmd::kNotFound, kUserModule, kMethod, {kUserClass, nameparm});
}

ZQRC ZQUser::retrieveDefault() {
    QmdTrace trace("ZQUser::retrieveDefault()");
    qmd::Statement cursor(qmd::controlConnection());
    DIRSelect select(zqusercol::table(), "WHERE   ZQdefault = 1");
    ZQUserCols_t cols;
    ZQRC rc = cols.addTo(select);
    if (rc == 0) rc = SQLSelect(select, cursor);
    if (rc != 0) return rc.AddComment("Called from ZQUser::retrieve");
    bool found = false;
    rc = loadFirst(select, cursor, cols, found);
    if (rc != 0 || found) return rc;
    return qmd::failure(qmd::kNotFound, kUserModule, "ZQUser::retrieve");
}

ZQRC ZQUser::retrieveId(DIRId& usrid) {
    QmdTrace trace("ZQUser::retrieveId(DIRId & usrid)");
    qmd::Statement cursor(qmd::controlConnection());
    DIRSelect select(zqusercol::table(), "");
    ZQUserCols_t cols;
    ZQRC rc = cols.addTo(select);
    if (rc == 0) rc = SQLSelectId(select, usrid, cursor);
    if (rc != 0) return rc;
    bool found = false;
    rc = loadFirst(select, cursor, cols, found);
    if (rc != 0 || found) return rc;
    return qmd::failure(qmd::kNotFound, kUserModule, "ZQUser::retrieveId",
                        {kUserClass, usrid.toString()});
}

// One indexed read of the user id instead of a walk over every user that
// deciphers every password on the way; the first by object id is the user
// when several rows share the id.
ZQRC ZQUser::retrieveByUserID(const ZQSTRING& in_userid) {
    QmdTrace trace("ZQUser::retrieveByUserID(const ZQSTRING & in_userid)");
    qmd::Statement cursor(qmd::controlConnection());
    DIRSelect select(zqusercol::table(), "WHERE userid = ? ORDER BY rztid");
    ZQUserCols_t cols;
    WideParameter wanted(in_userid);
    ZQRC rc = select.addParm(1, wanted, SQL_VARCHAR, std::max(kUseridUnits, in_userid.size()));
    if (rc == 0) rc = cols.addTo(select);
    if (rc == 0) rc = SQLSelect(select, cursor);
    if (rc != 0) return rc.AddComment("Called from ZQUser::retrieveByUserID");
    bool found = false;
    rc = loadFirst(select, cursor, cols, found);
    if (rc != 0 || found) return rc;
    valid = 0;
    return qmd::failure(qmd::kNotFound, kUserModule, "ZQUser::retrieveByUserID", {kUserClass, in_userid});
}
