// sqlgnerr: the CLI's diagnostics of a failed call as one engine error.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "drdaerror.h"
#include "drdatrace.h"
#include "sqlca.h"
#include "sqlomem.h"
#include "sqlqg.h"

namespace drda {

namespace {

constexpr const char* kRoutine = "sqlgnerr";

// Compares the first two characters, the SQLSTATE's class, so the text must have at least two
// readable bytes.
bool classIs(const char* sqlstate, const char* cls) { return sqlstate[0] == cls[0] && sqlstate[1] == cls[1]; }

bool successOrWarning(const char* sqlstate) { return classIs(sqlstate, "00") || classIs(sqlstate, "01"); }

// The five log records of one diagnostic record.
void logRecord(const char* server, const char* label, const char* sqlstate, int32_t native, const char* message) {
    // Only a negative native code is logged as an error; zero and positive codes are information.
    const int level = native < 0 ? SQLT_LEVEL_ERROR : SQLT_LEVEL_INFO;
    char number[16];
    std::snprintf(number, sizeof number, "%d", native);
    const char* lines[][2] = {{"DRDA Server:    ", server},  {"Function name:  ", label},
                              {"ODBC native err:", number},  {"ODBC sqlstate:  ", sqlstate},
                              {"ODBC error txt: ", message}};
    uint32_t probe = 1;
    for (const auto& line : lines) {
        // The test for null matters because a std::string cannot be built from a null pointer.
        std::string text = std::string(line[0]) + (line[1] ? line[1] : "");
        logText(kFnSqlgnerr, probe++, text.c_str(), level);
    }
}

// Reads the chain: the first record outside classes 00 and 01 is kept,
// else the last one read; nothing read leaves the local "58004".
void readChain(DiagnosticSource& source, DrdaErrorRecord* record, const char* server, const char* label,
               int log_flag) {
    *record = DrdaErrorRecord{};
    // This is what remains when the handle has no records. It is outside classes 00 and 01, so a
    // failure without diagnostics is still mapped as a failure.
    std::memcpy(record->sqlstate, "58004", kSqlstateSize);
    bool keep = true;
    char sqlstate[kSqlstateSize];
    char message[kMessageSize];
    // The loop runs to the end of the chain even after the decisive record is found, so that later
    // records are logged too. With states 01000, 42S02 and 23000 it keeps 42S02; with 01000 and
    // 01004 it keeps 01004.
    for (int number = 1;; ++number) {
        int32_t native = 0;
        std::memset(sqlstate, 0, sizeof sqlstate);
        message[0] = '\0';
        if (!source.read(number, sqlstate, &native, message, kMessageSize)) break;
        // Terminates both texts whatever the source wrote, since they are used as C strings from
        // here on.
        sqlstate[kSqlstateSize - 1] = '\0';
        message[kMessageSize - 1] = '\0';
        if (log_flag) logRecord(server, label, sqlstate, native, message);
        if (!keep) continue;
        *record = DrdaErrorRecord{};
        std::memcpy(record->sqlstate, sqlstate, kSqlstateSize);
        std::memcpy(record->message, message, kMessageSize);
        record->native_error = native;
        if (!successOrWarning(sqlstate)) keep = false;
    }
}

// The part of the message after its last ']', when there is more than the
// bracket; else the whole message.
const char* shortMessage(const char* message) {
    // "[A][B] no table" gives " no table", with its leading blank. "[A]" has nothing after the
    // bracket and stays whole.
    const char* bracket = std::strrchr(message, ']');
    return bracket && bracket[1] != '\0' ? bracket + 1 : message;
}

// Raises the SQL code of the raising table for `local`.
void raiseLocal(int32_t local, DiagnosticSource& source, const DrdaErrorRecord& record, const char* server,
                const char* database, const std::string& call) {
    // In the calls below, the number after the SQL code counts the message tokens, and each token
    // is a length and a text, with -1 for a terminated one. Keep the count and the pairs in step
    // when adding a case.
    switch (local) {
    case 7:
        sqlqgError(kRoutine, -7, 2, -1, "unknown", -1, "unknown");
        return;
    case 100: case 138: case 142: case 150: case 180: case 181: case 406: case 413: case 511: case 602:
    case 603: case 680: case 801: case 802: case 803: case 811: case 911: case 913: case 952: case 1216:
    case 1403: case 2014: case 2205:
        sqlqgError(kRoutine, -local, 0);
        return;
    case 104:
        sqlqgError(kRoutine, -104, 3, -1, "unknown", -1, "unknown", -1, "unknown");
        return;
    case 204: {
        // The sqlca's tokens stay as the CLI joined them (0xFF between two).
        sqlca ca{};
        // The length is passed explicitly because sqlerrmc is a fixed-size field that need not be
        // terminated.
        if (source.statementSqlca(&ca) && ca.sqlerrml > 0)
            sqlqgError(kRoutine, -204, 1, static_cast<int>(ca.sqlerrml), ca.sqlerrmc);
        else
            sqlqgError(kRoutine, -204, 1, -1, "<unknown>");
        return;
    }
    case 401: case 402: case 405:
        sqlqgError(kRoutine, -local, 1, -1, "unknown");
        return;
    case 407:
        sqlqgError(kRoutine, -407, 1, -1, "unknown column");
        return;
    case 551:
        sqlqgError(kRoutine, -551, 3, -1, "The ODBC authid", -1, "unknown", -1, "unknown");
        return;
    case 552:
        sqlqgError(kRoutine, -552, 2, -1, "The ODBC authid", -1, "unknown");
        return;
    case 601:
        sqlqgError(kRoutine, -601, 2, -1, "of an unknown object", -1, "unknown");
        return;
    case 605:
        sqlqgError(kRoutine, -605, 1, -1, "<unknown>");
        return;
    case 1013:
        sqlqgError(kRoutine, -1013, 1, -1, database);
        return;
    case 1101:
        sqlqgError(kRoutine, -1101, 2, -1, database, -1, "<unknown>");
        return;
    default:
        // Takes local code 1822 and any code without a case of its own. The first token is
        // record.message, which mapFailure has by then replaced with the native code as digits.
        sqlqgError(kRoutine, -1822, 3, -1, record.message, -1, server, -1, call.c_str());
        return;
    }
}

// The mapping of a kept failure: raises one SQL code.
void mapFailure(DiagnosticSource& source, DrdaErrorRecord* record, const char* label, int mode, const char* server,
                const char* database, const Trace& trace) {
    const char* brief = shortMessage(record->message);
    // Built before record->message is overwritten below: brief points into that buffer, while this
    // string has its own copy.
    const std::string call = std::string("func=\"") + label + "\" msg=\"" + brief + "\"";

    // The trace's "native,message" text, in a block of the engine's memory.
    const size_t size = std::strlen(brief) + 13;
    void* block = nullptr;
    // A failed allocation does not stop the mapping; it only changes what the trace shows.
    char* formatted = sqlogmblk(nullptr, size, 0, &block) == 0 ? static_cast<char*>(block) : nullptr;
    if (formatted) std::snprintf(formatted, size, "%i,%s", record->native_error, brief);

    // Kept when the native code is 0, which skips the table and raises -1822 with "0" as its first
    // token.
    int32_t local = 1822;
    if (record->native_error == 0) {
        std::snprintf(record->message, kMessageSize, "0");
    } else {
        // Widened to 64 bits because negating INT32_MIN overflows 32. The table is keyed by
        // magnitude, so -204 and 204 find the same row.
        const int64_t native = record->native_error;
        local = localCodeOf(mode, static_cast<int32_t>(native < 0 ? -native : native) );
        if (native == INT32_MIN || local < 0) {
            // An unlisted code is raised with the SQLSTATE as its first token instead of the
            // number, and record->message keeps the remote text. The block has to be released here
            // as well, because this path returns early.
            sqlqgError(kRoutine, -1822, 3, -1, record->sqlstate, -1, server, -1, call.c_str());
            if (formatted) sqlofmblkEx(formatted);
            return;
        }
        std::snprintf(record->message, kMessageSize, "%" PRId32, record->native_error);
    }
    const char* shown = formatted ? formatted : brief;
    trace.error(2, shown, std::strlen(shown));
    trace.error(3, server, std::strlen(server));
    trace.error(4, label, std::strlen(label));
    raiseLocal(local, source, *record, server, database, call);
    if (formatted) sqlofmblkEx(formatted);
}

}  // namespace

bool CliDiagnostics::read(int number, char* sqlstate, int32_t* native, char* message, int size) {
    SQLINTEGER code = 0;
    SQLSMALLINT length = 0;
    const SQLRETURN rc = SQLGetDiagRec(m_type, m_handle, static_cast<SQLSMALLINT>(number),
                                       reinterpret_cast<SQLCHAR*>(sqlstate), &code,
                                       reinterpret_cast<SQLCHAR*>(message), static_cast<SQLSMALLINT>(size), &length);
    *native = code;
    // A message cut to fit the buffer comes back as success with information and still counts as a
    // record. Any other return, such as no data or an invalid handle, ends the chain.
    return SQL_SUCCEEDED(rc);
}

bool CliDiagnostics::statementSqlca(sqlca* ca) {
    // Only plain success counts; otherwise raiseLocal uses "<unknown>" as the token.
    return kvtcliGetSqlca(SQL_NULL_HENV, SQL_NULL_HDBC, m_handle, ca) == SQL_SUCCESS;
}

int is_connection_lost(const DrdaErrorRecord* record) {
    const char* s = record->sqlstate;
    return classIs(s, "08") || std::strncmp(s, "40003", 5) == 0 || std::strncmp(s, "01002", 5) == 0 ? 1 : 0;
}

int sqlgnerr(DiagnosticSource& source, const char* label, DrdaErrorRecord* record, int mode,
             const char* server_name, const char* database_name, int log_flag) {
    Trace trace(kFnSqlgnerr);
    const char* server = server_name ? server_name : "";
    const char* database = database_name ? database_name : "";
    // Nulls become empty strings up front, because the helpers measure and join these texts
    // without testing them.
    label = label ? label : "";
    readChain(source, record, server, label, log_flag);
    int result = 0;
    if (!successOrWarning(record->sqlstate)) {
        mapFailure(source, record, label, mode, server, database, trace);
        result = kErrorRaised;
    }
    // Tested after the mapping, so a loss replaces kErrorRaised though the SQL code has been
    // raised. 01002 is in class 01: it skips mapFailure and still returns kConnectionLost.
    // mapFailure must therefore leave the SQLSTATE as it is.
    if (is_connection_lost(record)) result = kConnectionLost;
    return trace.result(result);
}

int sqlgnerr(int16_t handle_type, SQLHANDLE handle, const char* label, int /*probe*/, int /*cli_rc*/,
             DrdaErrorRecord* record, int mode, const char* server_name, const char* database_name, int log_flag) {
    // The source lives on the stack and only for this call, so nothing may keep a reference to it.
    CliDiagnostics source(handle_type, handle);
    return sqlgnerr(source, label, record, mode, server_name, database_name, log_flag);
}

}  // namespace drda
