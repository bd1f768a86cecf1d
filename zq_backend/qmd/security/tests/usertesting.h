// What the control-database tests of warehouse users share: the security
// fixture (fresh schema, users, groups, user functions, sources, steps,
// relationship rows, nobody logged on afterwards) with rows of older
// releases written around the class, and the stored columns read back by
// plain selects.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sectesting.h"

namespace usertest {

using Names = std::vector<std::string>;

// A row of ZQUSER as an older release wrote it.
struct RawUser {
    std::string id{};
    std::string userid{};
    std::optional<std::string> password{};  // the older column, as stored; NULL when unset
    std::optional<int> encrypted{};         // NULL when unset
    std::optional<std::string> binaryPassword{};
    int lockOutInd = 0;
    std::optional<std::string> mailServer{};
};

class UserDatabase : public sectest::SecurityDatabase {
protected:
    // The system key is the built-in one (no key file named).
    void SetUp() override;

    void writeUser(const RawUser& row);
    // A column of the row of the user id; nullopt for NULL.
    std::optional<std::string> userBytes(const char* column, const std::string& userid);
    long long userNumber(const char* column, const std::string& userid);
    long long userRows();
    // The user ids that a listing delivers from its first result on; the
    // walk must end with 3142.
    Names walk(ZQUser& u, ZQRC first, ZQRC (ZQUser::*next)() = &ZQUser::listNext);
};

}  // namespace usertest
