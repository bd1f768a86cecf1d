#include "warehouseuser.h"

#include <sys/random.h>

#include <optional>

#include "ControlWork.h"
#include "DIRBase.h"
#include "SecurityGroup.h"
#include "UserFunction.h"
#include "ZQUser.h"

namespace servertest {

namespace {

// The stored function of the name, or a new one.
ZQRC keptFunction(const char* name, UserFunction& function) {
    ZQRC rc = function.retrieve(name);
    if (!DIRBase::isNotFound(rc)) return rc;
    if ((rc = function.setName(name)) != 0) return rc;
    return function.create(1);
}

}  // namespace

std::string randomPassword() {
    static constexpr char kAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    unsigned char bytes[24];
    std::size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n > 0) got += static_cast<std::size_t>(n);
    }
    std::string password;
    for (const unsigned char b : bytes) password += kAlphabet[b % (sizeof kAlphabet - 1)];
    return password;
}

ZQRC addWarehouseUser(const WarehouseUser& user, std::initializer_list<const char*> functions) {
    // In manual commit one unit: on SQLite it writes from its start, so that
    // a logger's commits meanwhile do not fail the writes that follow its
    // reads. In automatic commit each statement is a transaction of its own.
    std::optional<ControlWork> work;
    if (ControlWork::connection().isManualCommit()) work.emplace();
    ZQRC rc = work ? work->start() : ZQRC();
    if (rc != 0) return rc;
    ZQUser person;
    rc = person.setName(ZQSTRING("user ") + ZQSTRING(user.userid));
    if (rc == 0) rc = person.setUserid(ZQSTRING(user.userid));
    if (rc == 0) rc = person.setPassword(ZQSTRING(user.password));
    if (rc == 0) rc = person.create(1);
    SecurityGroup group;
    if (rc == 0) rc = group.setName(ZQSTRING("group of ") + ZQSTRING(user.userid));
    if (rc == 0) rc = group.create(1);
    if (rc == 0) rc = group.addUser(&person);
    for (const char* name : functions) {
        UserFunction function;
        if (rc == 0) rc = keptFunction(name, function);
        if (rc == 0) rc = group.addUserFunction(&function);
    }
    return rc == 0 && work ? work->commit() : rc;
}

}  // namespace servertest
