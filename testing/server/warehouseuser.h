// Test support: warehouse users that prove themselves to the server as its
// clients do: a log-on id, a password of their own (stored in the one-way
// form) and the user functions of a security group of their own.
#pragma once

#include <initializer_list>
#include <string>

#include "ZQRC.h"

namespace servertest {

struct WarehouseUser {
    std::string userid;
    std::string password;
};

// The user functions the Parts name: the right to administer and the right
// to run operations.
inline constexpr const char* kAdministration = "UFAdministration";
inline constexpr const char* kOperations = "UFOperations";

// A password of 24 random letters and digits.
std::string randomPassword();
// Stores the user on the process's control connection with a security group
// named after it, which holds the user and the named user functions (each
// made when no function of that name is stored); in manual commit in one
// unit of work (ControlWork) that it commits.
ZQRC addWarehouseUser(const WarehouseUser& user, std::initializer_list<const char*> functions);

}  // namespace servertest
