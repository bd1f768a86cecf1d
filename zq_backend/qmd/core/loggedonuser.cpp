#include "loggedonuser.h"

#include <mutex>
#include <optional>

namespace {

struct LoggedOnUser {
    std::mutex mutex;
    std::optional<ZQSTRING> id;
    std::optional<DIRId> objectId;
};

LoggedOnUser& loggedOnUser() {
    static LoggedOnUser user;
    return user;
}

}  // namespace

void setLoggedOnUserId(const ZQSTRING& userId, const DIRId& objectId) {
    std::lock_guard<std::mutex> lock(loggedOnUser().mutex);
    loggedOnUser().id = userId;
    if (!objectId.isUnset())
        loggedOnUser().objectId = objectId;
    else
        loggedOnUser().objectId.reset();
}

void clearLoggedOnUser() {
    std::lock_guard<std::mutex> lock(loggedOnUser().mutex);
    loggedOnUser().id.reset();
    loggedOnUser().objectId.reset();
}

bool loggedOnUserId(ZQSTRING& userId) {
    std::lock_guard<std::mutex> lock(loggedOnUser().mutex);
    if (!loggedOnUser().id) return false;
    userId = *loggedOnUser().id;
    return true;
}

bool loggedOnUserObjectId(DIRId& objectId) {
    std::lock_guard<std::mutex> lock(loggedOnUser().mutex);
    if (!loggedOnUser().objectId) return false;
    objectId = *loggedOnUser().objectId;
    return true;
}
