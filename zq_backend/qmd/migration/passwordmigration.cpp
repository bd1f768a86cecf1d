// The passwords of sources and targets, users and agent sites out of their
// older stored forms, and the control file afterwards.
#include "passwordmigration.h"

#include <sqlext.h>

#include <string>
#include <vector>

#include "AgentSite.h"
#include "InformationResource.h"
#include "ZQUser.h"
#include "controlsql.h"
#include "failure.h"
#include "migrationstatement.h"
#include "releasethreeparts.h"
#include "sqlerrors.h"
#include "zqcodes.h"

namespace {

// How a loop reaches the password of one kind of object: the password that
// the listing loaded (in clear), its setter, the listing's next call, and
// whether an object without a password is stored again too.
template <class T>
struct PasswordKind {
    const char* kind;  // how the result names such an object
    ZQSTRING (T::*loaded)() const;
    ZQRC (T::*set)(const ZQSTRING&);
    ZQRC (T::*next)();
    bool everyRow = false;
};

// Each object that the listing opened by first gives has its password set
// again, which makes its store write the current form, and is stored. A
// password that the setter refuses leaves the object as it is stored: it
// goes on the list of kept passwords, never back to the table (a setter
// that refuses may have emptied its field). The listing's end, however it
// came, ends the loop.
template <class T>
ZQRC restoreListed(ZQRC (T::*first)(), const PasswordKind<T>& k, qmd::KeptPasswords& kept) {
    T listing;
    ZQRC listed = (listing.*first)();
    return qmd::eachListed(listing, std::move(listed), k.next, [&k, &kept](T& row) {
        const ZQSTRING password = (row.*k.loaded)();
        if (password.empty() && !k.everyRow) return ZQRC();
        if ((row.*k.set)(password) != 0) {
            kept.add(k.kind, row.getName());
            return ZQRC();
        }
        return row.update();
    });
}

constexpr PasswordKind<InformationResource> kSourceCiphered{.kind = "source or target",
                                                            .loaded = &InformationResource::getOldPassword,
                                                            .set = &InformationResource::setPassword,
                                                            .next = &InformationResource::listNext};
constexpr PasswordKind<InformationResource> kSourceClear{.kind = "source or target",
                                                         .loaded = &InformationResource::getOldPassword,
                                                         .set = &InformationResource::setPassword,
                                                         .next = &InformationResource::listNextUnEncrypted};
constexpr PasswordKind<ZQUser> kUserCiphered{.kind = "user",
                                             .loaded = &ZQUser::getOldPassword,
                                             .set = &ZQUser::setPassword,
                                             .next = &ZQUser::listNext};
// Every user is stored again, an empty password too: the store empties
// the older column whatever it held.
constexpr PasswordKind<ZQUser> kUserClear{.kind = "user",
                                          .loaded = &ZQUser::getOldPassword,
                                          .set = &ZQUser::setPassword,
                                          .next = &ZQUser::listNextUnEncrypted,
                                          .everyRow = true};
constexpr PasswordKind<AgentSite> kSiteCiphered{.kind = "agent site",
                                                .loaded = &AgentSite::getOldSitePassword,
                                                .set = &AgentSite::setSitePassword,
                                                .next = &AgentSite::listNext};
constexpr PasswordKind<AgentSite> kSiteClear{.kind = "agent site",
                                             .loaded = &AgentSite::getOldSitePassword,
                                             .set = &AgentSite::setSitePassword,
                                             .next = &AgentSite::listNextUnEncrypted};

// The ids of the users whose password is held in the reversible binary form.
ZQRC reversibleUsers(ZQOdbcConnect& connection, const ZQSTRING& prefix, std::vector<DIRId>& ids) {
    qmd::MigrationSteps steps(connection, prefix);
    ZQSTRING sql;
    ZQRC rc = steps.sql("SELECT rztid FROM {zquser} WHERE encrypted = 2 AND length(BinaryPassword) > 0"
                        " ORDER BY rztid",
                        sql);
    qmd::Statement cursor(connection);
    char id[DIRId::kLength + 1] = {};
    SQLLEN length = 0;
    if (rc == 0) rc = cursor.prepare(sql);
    if (rc == 0) rc = cursor.bindCol(1, SQL_C_CHAR, id, sizeof id, &length);
    while (rc == 0 && cursor.fetch(rc) == 1) ids.emplace_back(ZQSTRING(id));
    return rc;
}

}  // namespace

namespace qmd {

void KeptPasswords::add(const char* kind, const ZQSTRING& name) {
    names_.push_back(name);
    lines_.push_back("password kept in its stored form, longer than its setter takes: " + ZQSTRING(kind) +
                     " \"" + name + "\"");
}

ZQRC KeptPasswords::onto(ZQRC result) const {
    if (result != 0 || names_.empty()) return result;
    ZQRC warning;
    warning.SetWarning(1);
    warning.SetMethodName("migrateR3");
    ZQSTRING t[ZQRC::kTokens];
    for (std::size_t i = 0; i < names_.size() && i < ZQRC::kTokens; ++i) t[i] = names_[i];
    warning.SetZQMessage(t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8], t[9]);
    for (const ZQSTRING& line : lines_) (void)warning.AddComment(line);
    return warning;
}

ZQRC restoreEncipheredPasswords(KeptPasswords& kept) {
    ZQRC rc = restoreListed(&InformationResource::listFirstEncryptedNonBinary, kSourceCiphered, kept);
    if (rc == 0) rc = restoreListed(&ZQUser::listFirstEncryptedNonBinary, kUserCiphered, kept);
    if (rc == 0) rc = restoreListed(&AgentSite::listFirstEncryptedNonBinary, kSiteCiphered, kept);
    return rc;
}

ZQRC restoreClearPasswords(KeptPasswords& kept) {
    ZQRC rc = restoreListed(&InformationResource::listFirstUnEncrypted, kSourceClear, kept);
    if (rc == 0) rc = restoreListed(&AgentSite::listFirstUnEncrypted, kSiteClear, kept);
    if (rc == 0) rc = restoreListed(&ZQUser::listFirstUnEncrypted, kUserClear, kept);
    return rc;
}

}  // namespace qmd

ZQRC moveUserPasswordsToOneWay(ZQOdbcConnect& connection, const ZQSTRING& prefix) {
    std::vector<DIRId> ids;
    if (ZQRC rc = reversibleUsers(connection, prefix, ids); rc != 0) return rc;
    for (DIRId& id : ids) {
        // A load of the binary form holds the password in clear; the store
        // writes its verifier in place of the cipher.
        ZQUser user;
        ZQRC rc = user.retrieveId(id);
        if (rc == 0) rc = user.update();
        if (rc != 0) return rc;
    }
    return ZQRC();
}

ZQRC wipeFreedControlFileSpace(ZQOdbcConnect& connection, const ZQSTRING& prefix) {
    ZQSTRING schema;
    if (ZQRC rc = connection.dialect().identifier(prefix, schema); rc != 0) return rc;
    for (const ZQSTRING& statement : connection.dialect().wipeFreedSpace(schema))
        if (ZQRC rc = runMigrationStatement(connection, statement); rc != 0) return rc;
    return ZQRC();
}

ZQRC foldMigratedControlFile(ZQOdbcConnect& connection, const ZQSTRING& prefix) {
    constexpr const char* kMethod = "foldMigratedControlFile";
    ZQSTRING schema;
    if (ZQRC rc = connection.dialect().identifier(prefix, schema); rc != 0) return rc;
    for (const ZQSTRING& statement : connection.dialect().foldWriteAheadLog(schema)) {
        qmd::Statement cursor(connection);
        SQLINTEGER busy = 0;
        SQLLEN length = 0;
        ZQRC rc = cursor.prepare(statement);
        if (rc == 0) rc = cursor.bindCol(1, SQL_C_SLONG, &busy, 0, &length);
        if (rc == 0 && cursor.fetch(rc) == 1 && busy != 0)
            return makeFailure({.code = zqcode::kOdbcExecuteDirect,
                                .secondary = kSqlLockTimeout,
                                .domain = ZQRC::ODBC,
                                .method = kMethod,
                                .tokens = {statement}});
        if (rc != 0) return rc;
    }
    return ZQRC();
}
