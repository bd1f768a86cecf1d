// A bind of the tests on the provider's own connection, in plain types (the
// ODBC and COM headers do not mix): a request worker that makes the
// connection the thread's current one and binds the bind file its data
// names, answering sqlabndx's result.
#pragma once

#include <cstdint>

struct sqlca;
struct wmiErrorRecord;

namespace mgmtprovtest {

int16_t bindOnConnection(void* connection, void* data, struct sqlca* ca, wmiErrorRecord* err);

}  // namespace mgmtprovtest
