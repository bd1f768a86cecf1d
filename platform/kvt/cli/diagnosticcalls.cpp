// The diagnostics calls: the records of a handle's last call with their
// native codes normalised, SQLError's one pass over them, and the sqlca.
#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "diagnostics.h"
#include "kvtexport.h"
#include "kvtsqlcli.h"
#include "sqlo.h"
#include "sqlz.h"

using namespace kvt::cli;

namespace {

// An ODBC handle does not tell its own type, so the two travel together.
struct Handle {
    SQLSMALLINT type;
    SQLHANDLE handle;
};

// The most specific of the handles given.
std::optional<Handle> mostSpecific(SQLHENV env, SQLHDBC dbc, SQLHSTMT stmt) {
    // A caller may pass the parents along with the statement; the records wanted are then the
    // statement's, so it is tested first.
    if (stmt) return Handle{SQL_HANDLE_STMT, stmt};
    if (dbc) return Handle{SQL_HANDLE_DBC, dbc};
    if (env) return Handle{SQL_HANDLE_ENV, env};
    return std::nullopt;
}

// Null both when no handle was given and when the table does not know it; the callers answer
// SQL_INVALID_HANDLE for either.
HandleRecord* recordOf(std::optional<Handle> handle) {
    return handle ? HandleTable::instance().find(handle->type, handle->handle) : nullptr;
}

SQLSMALLINT shortLength(size_t length) {
    // A length of 40000 is reported as 32767; a bare cast could turn it negative.
    return static_cast<SQLSMALLINT>(std::min<size_t>(length, std::numeric_limits<SQLSMALLINT>::max()));
}

// Hands out one record as SQLGetDiagRec and SQLError do.
SQLRETURN handOut(const Diagnostic& record, SQLCHAR* sqlstate, SQLINTEGER* native, SQLCHAR* message,
                  SQLSMALLINT messageSize, SQLSMALLINT* messageLength) {
    // Five characters of state and the terminator.
    if (sqlstate) copyText(record.sqlstate, sqlstate, 6);
    if (native) *native = static_cast<SQLINTEGER>(record.native);
    // This is the full length, not the copied one, so that a caller can see how much room it
    // needs. A 20-byte message into a 10-byte buffer copies at most 9 bytes, reports 20 and
    // returns SQL_SUCCESS_WITH_INFO.
    if (messageLength) *messageLength = shortLength(record.message.size());
    return copyText(record.message, message, messageSize) ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}

SQLRETURN textField(std::string_view text, SQLPOINTER value, SQLSMALLINT size, SQLSMALLINT* length) {
    if (length) *length = shortLength(text.size());
    return copyText(text, static_cast<SQLCHAR*>(value), size) ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}

// A field of record `number`, from the record as the library reads it.
SQLRETURN recordField(const HandleRecord& record, SQLSMALLINT number, SQLSMALLINT field, SQLPOINTER value,
                      SQLSMALLINT size, SQLSMALLINT* length) {
    // Going through readDiagnostic gives these fields the same normalised code and whole message
    // that kvtcli_SQLGetDiagRec hands out.
    const std::optional<Diagnostic> read = readDiagnostic(record, number);
    if (!read) return SQL_NO_DATA;
    if (field == SQL_DIAG_NATIVE) {
        if (value) *static_cast<SQLINTEGER*>(value) = static_cast<SQLINTEGER>(read->native);
        return SQL_SUCCESS;
    }
    return textField(field == SQL_DIAG_SQLSTATE ? std::string_view(read->sqlstate) : read->message, value, size,
                     length);
}

// A field the library answers for its own records; the rest are not kept.
SQLRETURN ownField(const HandleRecord& record, const std::vector<Diagnostic>& own, SQLSMALLINT number,
                   SQLSMALLINT field, SQLPOINTER value) {
    // This field and the return code belong to the handle, not to one record, so `number` is not
    // looked at for them.
    if (field == SQL_DIAG_NUMBER) {
        if (value) *static_cast<SQLINTEGER*>(value) = static_cast<SQLINTEGER>(own.size());
        return SQL_SUCCESS;
    }
    if (field == SQL_DIAG_RETURNCODE) {
        if (value) *static_cast<SQLRETURN*>(value) = record.lastReturn();
        return SQL_SUCCESS;
    }
    // With two records, number 3 gives SQL_NO_DATA, while number 2 with a field not answered here
    // gives SQL_ERROR.
    return number < 1 || static_cast<size_t>(number) > own.size() ? SQL_NO_DATA : SQL_ERROR;
}

// The undefined object's name in a driver's -204 message (SQLite's "no
// such table: X", PostgreSQL's relation "x"), else the message whole.
std::string undefinedObjectName(const std::string& message) {
    static constexpr std::string_view kSqlite = "no such table: ";
    static constexpr std::string_view kPostgres = "relation \"";
    if (size_t at = message.find(kSqlite); at != std::string::npos) {
        const size_t from = at + kSqlite.size();
        // The name ends at a blank, a line end, '(' or ';', or with the message: "no such table:
        // T1 (1)" gives "T1".
        const size_t end = message.find_first_of(" \t\r\n(;", from);
        if (end != from) return message.substr(from, end == std::string::npos ? std::string::npos : end - from);
    }
    if (size_t at = message.find(kPostgres); at != std::string::npos) {
        const size_t from = at + kPostgres.size();
        // The closing quote is required here: relation "s.t" does not exist gives s.t, while a
        // name left open gives the whole message.
        const size_t end = message.find('"', from);
        if (end != std::string::npos && end > from) return message.substr(from, end - from);
    }
    return message;
}

// The sqlca of a call that failed or warned: its first record.
void fillFromRecord(const HandleRecord& record, bool warning, struct sqlca* ca) {
    const std::optional<Diagnostic> first = readDiagnostic(record, 1);
    // A failure without a record is a system error.
    const Diagnostic d = first ? *first : Diagnostic{warning ? "01000" : "58004", warning ? 0 : -901, ""};
    // The library's own records carry the sqlca's tokens; a driver's, its message.
    std::vector<const char*> tokens;
    for (const std::string& t : d.tokens) tokens.push_back(t.c_str());
    // A driver's undefined object: its name is the token.
    const std::string name = tokens.empty() && d.native == -204 ? undefinedObjectName(d.message) : std::string();
    // The name is also empty when the message ends right after "no such table: "; the message
    // itself then serves, so there is always at least one token.
    if (tokens.empty()) tokens.push_back(name.empty() ? d.message.c_str() : name.c_str());
    // A warning must not show a negative code, which would read as an error: a native -99 becomes
    // 0.
    sqlegsca(warning ? std::max<int32_t>(static_cast<int32_t>(d.native), 0) : static_cast<int32_t>(d.native),
             static_cast<int>(tokens.size()), nullptr, tokens.data(), ca);
    // Written after sqlegsca so that the record's own state is the one that stays. The field takes
    // no terminator.
    std::memcpy(ca->sqlstate, d.sqlstate.data(), std::min(d.sqlstate.size(), sizeof ca->sqlstate));
    if (warning) ca->sqlwarn[0] = 'W';
}

}  // namespace

extern "C" KVT_EXPORT SQLRETURN kvtcli_SQLGetDiagRec(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT number,
                                                     SQLCHAR* sqlstate, SQLINTEGER* native, SQLCHAR* message,
                                                     SQLSMALLINT messageSize, SQLSMALLINT* messageLength) {
    HandleRecord* const record = HandleTable::instance().find(type, handle);
    if (!record) return SQL_INVALID_HANDLE;
    // A record number below 1 is a wrong argument, unlike one past the last record, which gives
    // SQL_NO_DATA.
    if (number < 1 || messageSize < 0) return SQL_ERROR;
    const std::optional<Diagnostic> read = readDiagnostic(*record, number);
    if (!read) return SQL_NO_DATA;
    return handOut(*read, sqlstate, native, message, messageSize, messageLength);
}

extern "C" KVT_EXPORT SQLRETURN kvtcli_SQLGetDiagField(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT number,
                                                       SQLSMALLINT field, SQLPOINTER value, SQLSMALLINT size,
                                                       SQLSMALLINT* length) {
    HandleRecord* const record = HandleTable::instance().find(type, handle);
    if (!record) return SQL_INVALID_HANDLE;
    // These three are taken before the question of whose records they are, since readDiagnostic
    // serves both kinds.
    if (field == SQL_DIAG_NATIVE || field == SQL_DIAG_SQLSTATE || field == SQL_DIAG_MESSAGE_TEXT)
        return recordField(*record, number, field, value, size, length);
    // Records kept by the library are unknown to the driver manager, so it is asked only when
    // there are none of that kind.
    if (std::optional<std::vector<Diagnostic>> own = record->ownRecords())
        return ownField(*record, *own, number, field, value);
    return SQLGetDiagField(type, handle, number, field, value, size, length);
}

extern "C" KVT_EXPORT SQLRETURN kvtcli_SQLError(SQLHENV env, SQLHDBC dbc, SQLHSTMT stmt, SQLCHAR* sqlstate,
                                                SQLINTEGER* native, SQLCHAR* message, SQLSMALLINT messageSize,
                                                SQLSMALLINT* messageLength) {
    HandleRecord* const record = recordOf(mostSpecific(env, dbc, stmt));
    if (!record) return SQL_INVALID_HANDLE;
    // The position is kept in the handle's record, not by the caller, so repeated calls move
    // through the records; kvtcli_SQLGetDiagRec takes its number from the caller instead.
    const std::optional<Diagnostic> read = readDiagnostic(*record, record->nextErrorRecord());
    if (read) return handOut(*read, sqlstate, native, message, messageSize, messageLength);
    // Every record was handed out.
    if (sqlstate) copyText("00000", sqlstate, 6);
    if (native) *native = 0;
    if (messageLength) *messageLength = 0;
    // The terminator needs a byte of room, so a size of 0 leaves the buffer untouched.
    if (message && messageSize > 0) message[0] = '\0';
    return SQL_NO_DATA;
}

extern "C" KVT_EXPORT SQLRETURN kvtcliGetSqlca(SQLHENV env, SQLHDBC dbc, SQLHSTMT stmt, struct sqlca* ca) {
    HandleRecord* const record = recordOf(mostSpecific(env, dbc, stmt));
    if (!record) return SQL_INVALID_HANDLE;
    if (!ca) return SQL_ERROR;
    // The structure is set up before the return code is looked at, so the branches below write
    // only the fields that they change.
    sqloinca(ca);
    const SQLRETURN rc = record->lastReturn();
    if (rc == SQL_ERROR || rc == SQL_SUCCESS_WITH_INFO) {
        fillFromRecord(*record, rc == SQL_SUCCESS_WITH_INFO, ca);
    } else if (rc == SQL_NO_DATA) {
        // The SQL code and state for "no row found"; no record is read for it.
        ca->sqlcode = 100;
        std::memcpy(ca->sqlstate, "02000", sizeof ca->sqlstate);
    } else {
        // Any return code not named above ends here, SQL_NEED_DATA as well as SQL_SUCCESS.
        std::memcpy(ca->sqlstate, "00000", sizeof ca->sqlstate);
    }
    // This tells that the sqlca was filled; how the earlier call went is in the sqlca.
    return SQL_SUCCESS;
}
