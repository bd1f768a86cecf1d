// One static statement of a promotion module on the thread's current
// connection: start, the host-variable lists, the call, stop, with the
// outcome in the caller's sqlca; and the cursor calls of the set-up step,
// each judged by checkSqlOutcome and repeated while it fails with a
// SQLSTATE that says "try again" (an open: 57011, 57033, 40502; a fetch
// also 40001, 40000), at most 20 tries in all, without pause.
#pragma once

#include <cstdint>
#include <span>

#include "sqla.h"
#include "sqlca.h"

namespace satpromote {

// A module's records, as kvtprecomp writes them (kvtsql_<MODULE>).
struct ModuleRecords {
    const unsigned char* module;
    const unsigned char* runtime;
};

using HostVariables = std::span<const sqla_host_var>;

// Runs one statement of kind `kind` (tables/sqlacalls.def) on `section`; a
// text to prepare is passed first.
void runStatement(const ModuleRecords& m, sqlca& ca, uint16_t kind, uint16_t section, HostVariables inputs = {},
                  HostVariables outputs = {}, const char* text = nullptr);

inline constexpr int kMaxStatementTries = 20;

// The cursor of `section` opened, one row fetched (checked against "02000",
// so the end of the rows is no error: sqlcode 100 tells it), the cursor
// closed: each a result of checkSqlOutcome.
int openCursor(const ModuleRecords& m, sqlca& ca, uint16_t section, HostVariables inputs);
int fetchCursor(const ModuleRecords& m, sqlca& ca, uint16_t section, HostVariables outputs);
int closeCursor(const ModuleRecords& m, sqlca& ca, uint16_t section);

// The end of the rows after a fetch.
inline bool noMoreRows(const sqlca& ca) { return ca.sqlcode == 100; }

}  // namespace satpromote
