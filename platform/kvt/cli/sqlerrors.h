// The one place where the answers of the ODBC back ends become the engine's
// SQL codes that callers test (-803 duplicate key, -601 object exists, -612
// column exists, -204 object not found, 100 no row, -302 value too long, -911/-913 deadlock or
// lock time-out, -968 disk full, ...), for both families: basert's ODBC
// diagnostics call it (the real SQLSTATE and text stay in the ZQRC beside the
// code), the second family through the C form of kvtcli.h. Part of
// libkvtcli.so.
#pragma once

#include <string_view>

inline constexpr int kSqlNoData = 100;
inline constexpr int kSqlDuplicateKey = -803;
inline constexpr int kSqlObjectExists = -601;
inline constexpr int kSqlColumnExists = -612;  // ALTER TABLE ... ADD COLUMN of a column the table has
inline constexpr int kSqlObjectNotFound = -204;
inline constexpr int kSqlColumnNotFound = -206;
inline constexpr int kSqlValueTooLong = -302;
inline constexpr int kSqlNullNotAllowed = -407;
inline constexpr int kSqlForeignKey = -530;
inline constexpr int kSqlSyntax = -104;
inline constexpr int kSqlDeadlockRolledBack = -911;
inline constexpr int kSqlLockTimeout = -913;
inline constexpr int kSqlDiskFull = -968;  // the file system holding the database is full
inline constexpr int kSqlSecurity = -30082;
inline constexpr int kSqlInvalidName = -113;  // a name that is no SQL identifier
inline constexpr int kSqlSignalled = -438;    // a trigger's SIGNAL (sqlfront's signaltext.h)
// The generic failure: a failed call whose SQLSTATE has no code of its own in
// the table, or that left no diagnostic.
inline constexpr int kSqlNoNativeCode = -9999;

// Name of the length-check constraints that the SQLite dialect writes for
// sized text columns; a failure of one is a value too long (-302).
inline constexpr std::string_view kLengthCheckPrefix = "zq_len_";

// The engine's code for one diagnostic: 0 for a success or warning state
// (class 00, 01), 100 for no data (02); a failure from the SQLSTATE where it
// is specific, else from the driver's text and native code (SQLite answers
// most failures with the general SQLSTATE HY000). A failure without a match,
// or without a state, is the generic failure -9999 whatever the native code:
// the driver's own number could be positive or 100 and read as a warning or
// "no row". The caller keeps the state, native code and text beside it.
int normaliseSqlCode(std::string_view sqlState, long nativeError, std::string_view message);
