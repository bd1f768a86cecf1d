// A catalog reader of the tests' own, in plain types: it runs its SELECT
// on the connection thread, binds its one integer column into the
// caller's record and fetches the first row, leaving the statement open
// in the record for requests 8 and 9 (as the provider's readers do).
#pragma once

#include <cstddef>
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

// A reader that reads its SELECT's rows ahead in one block (every column
// as text of at most `width` bytes) and answers a cursor over them, its
// columns from the second on going into `text` (room 4): -1 when the block
// could not be read.
struct TestBlockQuery {
    const char* select;
    size_t width;
    void* statement = nullptr;
    char text[4] = {};
    int64_t indicator = 0;
};

int16_t testBlockReader(void* connection, void* data, struct sqlca* ca, wmiErrorRecord* err);
// SQL_HANDLE_STMT, for the free request.
int16_t statementHandleType();

}  // namespace mgmtprovtest
