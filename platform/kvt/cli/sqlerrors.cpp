#include "sqlerrors.h"

#include "kvtexport.h"
#include "signaltext.h"

namespace {

struct StateCode {
    std::string_view state;
    int code;
};

// SQLSTATEs that name the failure precisely (PostgreSQL, and the ODBC
// standard states that other drivers use).
constexpr StateCode kByState[] = {
    {"23505", kSqlDuplicateKey},          // unique violation
    {"42P07", kSqlObjectExists},          // relation exists
    {"42P06", kSqlObjectExists},          // schema exists
    {"42P04", kSqlObjectExists},          // database exists
    {"42710", kSqlObjectExists},          // other object exists
    {"42701", kSqlColumnExists},          // column exists
    {"42S01", kSqlObjectExists},          // ODBC: table exists
    {"42S11", kSqlObjectExists},          // ODBC: index exists
    {"42P01", kSqlObjectNotFound},        // relation missing
    {"42704", kSqlObjectNotFound},        // other object missing
    {"3F000", kSqlObjectNotFound},        // schema missing
    {"42S02", kSqlObjectNotFound},        // ODBC: table missing
    {"42S12", kSqlObjectNotFound},        // ODBC: index missing
    {"42703", kSqlColumnNotFound},
    {"42S22", kSqlColumnNotFound},
    {"22001", kSqlValueTooLong},
    {"23502", kSqlNullNotAllowed},
    {"23503", kSqlForeignKey},
    {"42601", kSqlSyntax},
    {"40P01", kSqlDeadlockRolledBack},    // deadlock
    {"40001", kSqlDeadlockRolledBack},    // serialisation failure
    {"55P03", kSqlLockTimeout},           // lock not available
    {"HYT00", kSqlLockTimeout},           // ODBC: time-out
    {"53100", kSqlDiskFull},              // disk full
    {"28000", kSqlSecurity},              // authorisation
    {"28P01", kSqlSecurity},              // wrong password
};

struct TextCode {
    std::string_view text;
    int code;
};

// Texts of the drivers under generic states, tested in order (the first
// match wins); mostly SQLite's.
constexpr TextCode kByText[] = {
    {"UNIQUE constraint failed", kSqlDuplicateKey},
    {"PRIMARY KEY must be unique", kSqlDuplicateKey},
    {"is not unique", kSqlDuplicateKey},
    {"NOT NULL constraint failed", kSqlNullNotAllowed},
    {"FOREIGN KEY constraint failed", kSqlForeignKey},
    {"already exists", kSqlObjectExists},
    {"duplicate column name", kSqlColumnExists},
    {"no such table", kSqlObjectNotFound},
    {"no such index", kSqlObjectNotFound},
    {"no such view", kSqlObjectNotFound},
    {"unknown database", kSqlObjectNotFound},
    {"no such column", kSqlColumnNotFound},
    {"syntax error", kSqlSyntax},
    {"database is locked", kSqlLockTimeout},
    {"database table is locked", kSqlLockTimeout},
    {"database or disk is full", kSqlDiskFull},
    {"authentication failed", kSqlSecurity},   // psqlODBC's refused log-on
};

constexpr long kSqliteBusy = 5;
constexpr long kSqliteLocked = 6;

// States that say only "something failed": SQLite's driver answers nearly
// everything with HY000, integrity failures of other drivers come as 23000,
// and every failed connect of psqlODBC as 08001.
bool isGenericState(std::string_view state) {
    return state == "HY000" || state == "S1000" || state == "23000" || state == "08001";
}

bool isLengthCheck(std::string_view message) {
    return message.find("CHECK constraint failed") != std::string_view::npos &&
           message.find(kLengthCheckPrefix) != std::string_view::npos;
}

}  // namespace

KVT_EXPORT int normaliseSqlCode(std::string_view sqlState, long nativeError, std::string_view message) {
    // The class of the state first: success, warning, no data.
    if (sqlState.starts_with("00") || sqlState.starts_with("01")) return 0;
    if (sqlState.starts_with("02")) return kSqlNoData;
    if (kvt::sqlfront::signalledIn(message)) return kSqlSignalled;
    for (const StateCode& s : kByState)
        if (sqlState == s.state) return s.code;
    if (isGenericState(sqlState)) {
        // The driver's text tells what happened; SQLite's result code next.
        if (isLengthCheck(message)) return kSqlValueTooLong;
        for (const TextCode& t : kByText)
            if (message.find(t.text) != std::string_view::npos) return t.code;
        if (nativeError == kSqliteBusy || nativeError == kSqliteLocked) return kSqlLockTimeout;
    }
    return kSqlNoNativeCode;
}
