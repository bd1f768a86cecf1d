// The CLI side of the hand-off benchmark, in plain types (the ODBC and COM
// headers do not mix): an SQLite data source of the benchmark's own, a
// reader that leaves an endless SELECT open on the connection thread, and
// SQLFetch on the calling thread.
#pragma once

#include <cstdint>
#include <string>

struct sqlca;
struct wmiErrorRecord;

namespace handoffbench {

// Makes the data source; its name.
std::string makeDataSource();
// The reader (a request worker): the statement into *data (a void*).
int16_t openRows(void* connection, void* data, struct sqlca* ca, wmiErrorRecord* err);
int16_t directFetch(void* statement);

}  // namespace handoffbench
