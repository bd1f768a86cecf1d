#include "loggedonuser.h"

#include <mutex>
#include <optional>

namespace {

struct LoggedOnUser {
    std::mutex mutex;
    std::optional<ZQSTRING> id;
};

LoggedOnUser& loggedOnUser() {
    static LoggedOnUser user;
    return user;
}

}  // namespace

void setLoggedOnUserId(const ZQSTRING& userId) {
    std::lock_guard<std::mutex> lock(loggedOnUser().mutex);
    loggedOnUser().id = userId;
}

void clearLoggedOnUser() {
    std::lock_guard<std::mutex> lock(loggedOnUser().mutex);
    loggedOnUser().id.reset();
}

bool loggedOnUserId(ZQSTRING& userId) {
    std::lock_guard<std::mutex> lock(loggedOnUser().mutex);
    if (!loggedOnUser().id) return false;
    userId = *loggedOnUser().id;
    return true;
}
