#include "databaselogon.h"

#include <memory>
#include <mutex>

#include "ComponentEnum.h"
#include "ZQConfiguration.h"
#include "ZQOdbc.h"
#include "ZQUser.h"
#include "failure.h"
#include "qmdjnicodes.h"

namespace qmdjni {

namespace {

constexpr const char* kMethod = "QMDApp.doDatabaseLogon";
constexpr const char* kModule = "QMDJNI";

// The user that the last log-on recorded, the binding's own: freed when the
// next log-on records another and at the log-off.
std::mutex userMutex;
std::unique_ptr<ZQUser> recordedUser;

// Nothing stays connected after a refused log-on. A failure to free the
// environment handle leaves it gone all the same.
void disconnect() {
    try {
        ZQOdbc::free();
    } catch (const ZQRC&) {
    }
}

ZQRC refused(ZQRC rc) {
    disconnect();
    return rc;
}

ZQRC logonFailure(int code, const ZQSTRING& token1, const ZQSTRING& token2 = {}) {
    return makeFailure({.code = code, .method = kMethod, .origin = moduleOrigin(kModule), .tokens = {token1, token2}});
}

// The stored id without its trailing blanks (a fixed-width column pads it).
ZQSTRING storedIdentity(ZQRC& rc) {
    ZQSTRING stored = ZQConfiguration::getValueString(COMP_QMD, "CONTROLDATABASEID", rc);
    while (!stored.empty() && stored.back() == u' ') stored.pop_back();
    return stored;
}

// Records user as the logged-on user; the one recorded before is freed.
void record(std::unique_ptr<ZQUser> user) {
    std::lock_guard lock(userMutex);
    (void)ZQUser::setLoggedOnUser(user.get());
    recordedUser = std::move(user);
}

}  // namespace

ZQRC databaseLogon(const ZQSTRING& database, const ZQSTRING& controlDatabaseId, const ZQSTRING& prefix,
                   const ZQSTRING& user, const SecretText& password, const ZQSTRING& warehouseUser,
                   const ZQSTRING& /*extra*/, bool manualCommit) {
    ZQRC rc = ZQConfiguration::init(database, prefix, user, password.text(), manualCommit ? 1 : 0);
    if (rc != 0) return refused(rc);
    if (controlDatabaseId.empty()) return rc;
    const ZQSTRING stored = storedIdentity(rc);
    if (rc != 0) return refused(rc);
    if (stored != controlDatabaseId)
        return refused(logonFailure(qmdjnicode::kForeignControlDatabase, database, controlDatabaseId));
    auto person = std::make_unique<ZQUser>();
    rc = person->retrieveByUserID(warehouseUser);
    if (rc != 0) return refused(rc);
    if (person->getLockOutInd() != 0) return refused(logonFailure(qmdjnicode::kUserLockedOut, warehouseUser));
    record(std::move(person));
    return rc;
}

ZQRC databaseLogoff() {
    {
        std::lock_guard lock(userMutex);
        recordedUser.reset();  // logs it off while it is the logged-on user
    }
    disconnect();
    return ZQRC();
}

}  // namespace qmdjni
