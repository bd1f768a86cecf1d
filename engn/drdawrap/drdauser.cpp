// The user: the accounting string of its user option ACCOUNTING.
#include <cstring>

#include "drdatrace.h"
#include "drdawrap.h"
#include "sqlqg.h"

using namespace drda;

// Leaves the accounting text to initialize_my_user, which needs the user's options.
sqlqg_drda_user::sqlqg_drda_user(const char* name, FencedRelational_Server* server, int* rc)
    : FencedRelational_User(name, server, rc) {}

int sqlqg_drda_user::initialize_my_user(User_Info* info) {
    Trace trace(kFnInitializeUser);
    if (!info) return trace.result(sqlqgError("initialize_my_user", -901, 1, -1, "Null User_Info"));
    Catalog_Option* option = nullptr;
    const int rc = info->get_option("ACCOUNTING", 10, &option);
    // The option is optional: without it the call succeeds and accounting_string stays as it was.
    if (rc == SQLQG_NOT_PRESENT) return trace.result(0);
    if (rc != 0) return trace.result(rc);
    const char* value = option->get_value();
    const size_t length = std::strlen(value);
    // A cut accounting string would charge another account: refused whole.
    if (length > static_cast<size_t>(DRDA_MAX_ACCOUNTING)) {
        logText(kFnInitializeUser, 1, "ACCOUNTING longer than 2048 characters");
        return trace.result(sqlqgError("initialize_my_user", -1822, 1, -1, "ACCOUNTING"));
    }
    // The terminator is copied too, so the array must hold one byte more than DRDA_MAX_ACCOUNTING.
    // Nothing is written before the length test has passed.
    std::memcpy(accounting_string, value, length + 1);
    return trace.result(0);
}
