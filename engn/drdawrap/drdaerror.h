// The remote error mapping: every CLI call of the wrapper that does not
// succeed is handed to sqlgnerr, which reads the failing handle's
// diagnostic records, logs them, keeps the decisive one, maps the remote
// server's native code to the engine's SQL code and raises it through
// sqlqgError, and tells the caller whether the connection was lost.
#pragma once

#include <cstdint>

#include "kvtsqlcli.h"

namespace drda {

// The results of the mapping, besides 0 (the kept record is a success or a
// warning).
inline constexpr int kErrorRaised = static_cast<int>(0x80260160u);
inline constexpr int kConnectionLost = static_cast<int>(0x81260012u);

// The mapping's modes: 4 for a statement after its execution, 1 for all else.
inline constexpr int kModeExecuted = 4;
inline constexpr int kModeDefault = 1;

inline constexpr int kMessageSize = 1025;  // 1024 characters and a terminator
inline constexpr int kSqlstateSize = 6;

// The decisive diagnostic record of a failure.
struct DrdaErrorRecord {
    int32_t native_error = 0;
    char message[kMessageSize] = {};
    char sqlstate[kSqlstateSize] = {};
};

// Where the diagnostics come from: the CLI for the wrapper, a fake one for
// the tests and the fuzzer.
class DiagnosticSource {
public:
    virtual ~DiagnosticSource() = default;
    // Record `number` (from 1): true and its fields (sqlstate 6 bytes,
    // message `size` bytes, both terminated); false when there is none.
    virtual bool read(int number, char* sqlstate, int32_t* native, char* message, int size) = 0;
    // The sqlca that the CLI gives for the failing handle taken as a
    // statement handle; false when it gives none.
    virtual bool statementSqlca(struct sqlca* ca) = 0;
};

// The CLI's diagnostics of one handle.
class CliDiagnostics : public DiagnosticSource {
public:
    CliDiagnostics(SQLSMALLINT type, SQLHANDLE handle) : m_type(type), m_handle(handle) {}
    bool read(int number, char* sqlstate, int32_t* native, char* message, int size) override;
    bool statementSqlca(struct sqlca* ca) override;

private:
    SQLSMALLINT m_type;
    SQLHANDLE m_handle;
};

// The mapping over the CLI's diagnostics of the handle. `probe` and
// `cli_rc` are kept for the record only. 0, kErrorRaised or kConnectionLost.
int sqlgnerr(int16_t handle_type, SQLHANDLE handle, const char* label, int probe, int cli_rc,
             DrdaErrorRecord* record, int mode, const char* server_name, const char* database_name, int log_flag);
// The same over any source.
int sqlgnerr(DiagnosticSource& source, const char* label, DrdaErrorRecord* record, int mode,
             const char* server_name, const char* database_name, int log_flag);

// What an operation makes of a CLI call's return: 0 after success; any
// other return is reported (`report` runs the mapping and answers its
// code), and then success with information counts as success while any
// other return ends the operation with the mapped code.
template <class Report>
int cliOutcome(SQLRETURN cli, Report&& report) {
    if (cli == SQL_SUCCESS) return 0;
    const int rc = report();
    return cli == SQL_SUCCESS_WITH_INFO ? 0 : rc;
}

// 1 when the record's SQLSTATE marks a lost connection: class 08, 40003 or 01002.
int is_connection_lost(const DrdaErrorRecord* record);

// The local code of a native code's magnitude in the mode's table, or -1
// when the table does not list it.
int32_t localCodeOf(int mode, int32_t magnitude);
// The number of rows of the mode's table.
int tableRows(int mode);

}  // namespace drda
