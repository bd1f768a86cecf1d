// A catalog reader of the tests' own, in plain types: it runs its SELECT
// on the connection thread, binds its one integer column into the
// caller's record and fetches the first row, leaving the statement open
// in the record for requests 8 and 9 (as the provider's readers do).
#pragma once

#include <cstdint>

struct sqlca;
struct wmiErrorRecord;

namespace mgmtprovtest {

struct TestQuery {
    const char* select;
    void* statement = nullptr;
    int32_t value = 0;
    int64_t indicator = 0;
};

int16_t testReader(void* connection, void* data, struct sqlca* ca, wmiErrorRecord* err);
// SQL_HANDLE_STMT, for the free request.
int16_t statementHandleType();

}  // namespace mgmtprovtest
