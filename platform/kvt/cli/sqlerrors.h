// The one place where the answers of the ODBC back ends become the engine's
// SQL codes that callers test (-803 duplicate key, -601 object exists, -204
// object not found, 100 no row, -302 value too long, -911/-913 deadlock or
// lock time-out, -968 disk full, ...), for both families: basert's ODBC
// diagnostics call it (the real SQLSTATE and text stay in the ZQRC beside the
// code), the second family through the C form of kvtcli.h. Part of
// libkvtcli.so.
#pragma once

#include <string_view>

inline constexpr int kSqlNoData = 100;
inline constexpr int kSqlDuplicateKey = -803;
inline constexpr int kSqlObjectExists = -601;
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
inline constexpr int kSqlNoNativeCode = -9999;

// Name of the length-check constraints that the SQLite dialect writes for
// sized text columns; a failure of one is a value too long (-302).
inline constexpr std::string_view kLengthCheckPrefix = "zq_len_";

// The engine's code for one diagnostic: from the SQLSTATE where it is
// specific, else from the driver's native code and text (SQLite answers most
// failures with the general SQLSTATE HY000). Without a match the native code
// stands, and -9999 when that is 0.
int normaliseSqlCode(std::string_view sqlState, long nativeError, std::string_view message);
