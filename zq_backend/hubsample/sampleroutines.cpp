/*
 * Carries out the store-side steps of the sample run: starting and stopping the instance,
 * connecting, creating tables, importing data and dropping a database. The steps share the
 * session's log, its ODBC handles, the current database name and one sqlca, which the utility
 * calls fill and reportSqlError reads for kind 0. connectDb, crtTable and impTable write a
 * failure's details to the log and a short message to standard output, then return its code.
 * openLog has to come first, or log lines are dropped, and crtTable needs the connection that
 * connectDb leaves.
 */
#include "sampleroutines.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstring>
#include <fstream>

#include "ZQRC.h"
#include "ZQResolveMessage.h"
#include "samplecodes.h"
#include "sqle.h"
#include "sqlomsg.h"
#include "sqlu.h"
#include "tabledescription.h"

namespace sample {
namespace {

constexpr int32_t kInstanceVersion = 8010000;

// ODBC takes its input texts as non-const pointers. The result points into the string, so it is
// good only while that string lives unchanged.
SQLCHAR* chars(const std::string& text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())); }

// A failure's code: the diagnostics' native error, else the ODBC result.
// A driver manager's own records carry native error 0, which the run
// would take for success.
int failureCode(int native, SQLRETURN r) { return native != 0 ? native : r; }

}  // namespace

// Work not committed by then is rolled back. Both calls skip what is already null, so an earlier
// explicit close does no harm.
SampleSession::~SampleSession() {
    endConnection(false);
    closeLog();
}

bool SampleSession::openLog(const std::string& path) {
    closeLog();
    // O_NOFOLLOW makes the open fail when the path's last part is a symbolic link, and O_CLOEXEC
    // keeps the log out of programs started later. The mode 0600 counts only when the file is
    // created; an existing one is emptied and keeps its mode.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    m_log = ::fdopen(fd, "w");
    // fdopen takes the descriptor over only on success; after a failure it must be closed here or
    // it leaks.
    if (!m_log) ::close(fd);
    return m_log != nullptr;
}

void SampleSession::closeLog() {
    if (m_log) std::fclose(m_log);
    m_log = nullptr;
}

// The format is read by vfprintf, so outside text such as a driver's message has to go in as a %s
// argument, never as the format.
void SampleSession::log(const char* format, ...) {
    if (!m_log) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(m_log, format, args);
    va_end(args);
}

// The message goes to standard output, not to the log. The result tells only whether an exception
// stopped the resolving; the callers here ignore it and return the code of the failure itself.
int SampleSession::report(int code, const std::string& t1, const std::string& t2, const std::string& t3) {
    ZQRC rc;  // success in the server domain
    rc.SetCode(code);
    rc.SetZQMessage(t1.c_str(), t2.c_str(), t3.c_str());
    try {
        ZQResolveMessage resolver{ZQSTRING("kvttkl.mo")};
        ZQSTRING systemText, messageText;
        (void)resolver.ResolveMsgs(rc, systemText, messageText, ZQSTRING(), 0);
        std::fputs(messageText.toAscii().data(), stdout);
        std::fputc('\n', stdout);
    } catch (...) {
        log("ERROR:Exception throw unable to allocate ZQResolveMessage(kvttkl.mo)");
        return -1;
    }
    return 0;
}

// Kind 0 explains m_ca and ignores the handle; 1, 2 and any other kind read the ODBC records of an
// environment, connection or statement handle. The result is the sqlcode, or the formatter's
// negative code when it gives no text, so a call that failed with sqlcode 0 still yields -2. For
// handles it is the native error of the last record read, or -1 when there was none.
int SampleSession::reportSqlError(int kind, SQLHANDLE handle) {
    if (kind == 0) {
        std::fputc('\n', stdout);
        char text[1024] = {};
        const int m = sqlaintp_api(text, sizeof text, 80, "kvtsql.mo", &m_ca);
        if (m < 0) {
            switch (m) {
            case -1:
                log("0022 Insufficient memory available for message formatting services to function. \n"
                    " The requested message is not returned.\n");
                break;
            case -2: log("0023 No error. The sqlca did not contain an error code (SQLCODE = 0)\n"); break;
            case -3: log("0024 Message file inaccessible or incorrect. \n"); break;
            case -4: log("0025 Line width is less than zero. \n"); break;
            case -5: log("0026 Invalid sqlca, bad buffer address, or bad buffer length.  \n"); break;
            default: log("0027 SQLAINTP API Failed. RC =  %d\n", m);
            }
            report(samplecode::kMessageNotFormatted);
            return m;
        }
        log("0028 %s \n", text);
        // The sqlstate field holds five characters without a terminating zero; the precision stops
        // the read there.
        log("0028          SQLSTATE: %.5s\n", m_ca.sqlstate);
        log("0028 Native Error Code: %ld\n", static_cast<long>(m_ca.sqlcode));
        log("\n\n");
        return m_ca.sqlcode;
    }
    const SQLSMALLINT type = kind == 1 ? SQL_HANDLE_ENV : kind == 2 ? SQL_HANDLE_DBC : SQL_HANDLE_STMT;
    SQLINTEGER native = -1;
    for (SQLSMALLINT record = 1;; ++record) {
        SQLCHAR state[6] = {};
        SQLCHAR message[513] = {};
        SQLSMALLINT length = 0;
        SQLINTEGER recordNative = 0;
        const SQLRETURN r = SQLGetDiagRec(type, handle, record, state, &recordNative, message, sizeof message, &length);
        if (r == SQL_SUCCESS) {
            // Later records overwrite earlier ones: natives -204 and then 0 return 0, which is why
            // callers pass the result through failureCode.
            native = recordNative;
            log("0028 %s \n", reinterpret_cast<const char*>(message));
            log("0028          SQLSTATE: %s\n", reinterpret_cast<const char*>(state));
            log("0028 Native Error Code: %ld\n", static_cast<long>(native));
            continue;
        }
        if (r == SQL_NO_DATA) {
            if (record == 1) log("0032 > --------------------No Data Found-------------------- \n");
        } else if (r == SQL_SUCCESS_WITH_INFO) {
            log("0031 > ----- Warning Message, application continuing ------- \n");
        } else if (r == SQL_ERROR) {
            log("0030 >----------------FATAL ERROR---------------------------\n");
        } else if (r == SQL_INVALID_HANDLE) {
            log("0029 >------ ERROR Invalid Handle --------------------------\n");
        } else {
            log("0033 > ----------- Invalid Return Code --------------------- \n");
        }
        break;
    }
    return native;
}

// Opens the session's one connection, with autocommit off. After a failure the handles allocated
// so far stay in the members until endConnection frees them, so call that before connecting again.
int SampleSession::connectDb(const std::string& database) {
    const char* name = database.c_str();
    SQLRETURN r = SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_env);
    if (!SQL_SUCCEEDED(r)) {
        log("Cannot allocate environment handle for database %s, rc = %d\n", name, r);
        // No environment exists to ask, so the null handle gives no record and the result is -1.
        const int e = reportSqlError(1, SQL_NULL_HANDLE);
        report(samplecode::kHandleFailed, database, std::to_string(r));
        return failureCode(e, r);
    }
    log("Environment handle for database %s allocated successfully, rc = %d\n", name, r);
    // The driver manager wants the ODBC version set before it allocates a connection handle.
    SQLSetEnvAttr(m_env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    r = SQLAllocHandle(SQL_HANDLE_DBC, m_env, &m_dbc);
    if (!SQL_SUCCEEDED(r)) {
        log("Cannot allocate connect handle for database %s, rc = %d\n", name, r);
        // A failed allocation leaves its diagnostics on the parent handle, here the environment.
        const int e = reportSqlError(1, m_env);
        report(samplecode::kHandleFailed, database, std::to_string(r));
        return failureCode(e, r);
    }
    log("Connect handle for database %s allocated successfully, rc = %d\n", name, r);
    // No user id and password: the data source logs on as the process's
    // own store identity (on PostgreSQL the instance's store user with its
    // pass file). Success with information is success.
    r = SQLConnect(m_dbc, chars(database), SQL_NTS, nullptr, 0, nullptr, 0);
    if (!SQL_SUCCEEDED(r)) {
        log("Cannot connect to %s ...\n", name);
        const int e = reportSqlError(2, m_dbc);
        report(samplecode::kConnectFailed, database, std::to_string(r));
        return failureCode(e, r);
    }
    m_database = database;
    log("Connect to database %s was successful\n", name);
    // With autocommit off, crtTable decides table by table what is committed, and endConnection
    // settles the rest.
    r = SQLSetConnectAttr(m_dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), SQL_NTS);
    if (r != SQL_SUCCESS) {
        log("Cannot set connect attribute on %s, rc = %d\n", name, r);
        const int e = reportSqlError(2, m_dbc);
        report(samplecode::kHandleFailed, database, std::to_string(r));
        return failureCode(e, r);
    }
    return 0;
}

void SampleSession::endConnection(bool commit) {
    if (m_dbc != SQL_NULL_HDBC) {
        // The order matters: a disconnect is refused while a transaction is open, and the
        // environment can be freed only after its connection. After a failed connect the first two
        // calls merely return errors, which are ignored.
        SQLEndTran(SQL_HANDLE_DBC, m_dbc, commit ? SQL_COMMIT : SQL_ROLLBACK);
        SQLDisconnect(m_dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
        m_dbc = SQL_NULL_HDBC;
    }
    if (m_env != SQL_NULL_HENV) SQLFreeHandle(SQL_HANDLE_ENV, m_env);
    m_env = SQL_NULL_HENV;
    m_database.clear();
}

// Creates the tables described in the file on the current connection and goes on after a refused
// one. Returns 0 when all went well.
int SampleSession::crtTable(const std::string& path, bool qualify) {
    const std::string database = m_database;
    std::ifstream in(path);
    if (!in) {
        // A missing description would let missing tables pass as created.
        log("**ERROR** the table description file %s cannot be opened\n", path.c_str());
        report(samplecode::kTableFailed, path, database, "-1");
        return -1;
    }
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    SQLRETURN r = SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &stmt);
    if (r != SQL_SUCCESS) {
        log("Cannot allocate statement handle, rc = %d\n", r);
        const int e = reportSqlError(2, m_dbc);
        report(samplecode::kHandleFailed, database, std::to_string(r));
        return failureCode(e, r);
    }
    const DescriptionFile file = readTableDescriptions(in);
    int result = 0;
    // Problems in the description do not hold back the tables that could be read, but they set the
    // result to -1, which a later refused create does not replace.
    for (const std::string& problem : file.problems) {
        log("**ERROR** %s: %s\n", path.c_str(), problem.c_str());
        report(samplecode::kTableFailed, path, database, "-1");
        if (result == 0) result = -1;
    }
    for (const TableDescription& table : file.tables) {
        const std::string statement = createTableStatement(table, qualify);
        r = SQLExecDirect(stmt, chars(statement), SQL_NTS);
        if (r != SQL_SUCCESS) {
            SQLCHAR state[6] = {};
            SQLINTEGER native = 0;
            SQLSMALLINT length = 0;
            SQLCHAR message[513] = {};
            // Record 1 is read separately because reportSqlError returns the last record's native
            // error. Reading does not clear the records, so it finds them again; both come before
            // the rollback.
            SQLGetDiagRec(SQL_HANDLE_STMT, stmt, 1, state, &native, message, sizeof message, &length);
            (void)reportSqlError(3, stmt);
            log("**ERROR** create table %s failed, SQLSTATE = %s, SQLCODE = %ld\n", table.name.c_str(),
                reinterpret_cast<const char*>(state), static_cast<long>(native));
            report(samplecode::kTableFailed, table.name, database, std::to_string(r));
            // A store may roll the whole transaction back with the failed
            // statement; the tables committed before it stand.
            SQLEndTran(SQL_HANDLE_DBC, m_dbc, SQL_ROLLBACK);
            // The first failure is the result; the other tables are still tried.
            if (result == 0) result = failureCode(native, r);
        } else {
            log("Table create of %s was successful\n", table.name.c_str());
            // Each table is committed, so that a later refused one cannot
            // take it along; the run's undo drops the whole database.
            SQLEndTran(SQL_HANDLE_DBC, m_dbc, SQL_COMMIT);
        }
        // One statement handle serves all the tables, so it is closed before the next create; if
        // that fails, the remaining tables are not tried.
        if (const SQLRETURN closed = SQLFreeStmt(stmt, SQL_CLOSE); closed != SQL_SUCCESS) {
            result = failureCode(reportSqlError(3, stmt), closed);
            break;
        }
    }
    r = SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    // A handle whose freeing failed is still valid, so its diagnostics can be read.
    if (result == 0 && r != SQL_SUCCESS) result = failureCode(reportSqlError(3, stmt), r);
    return result;
}

// Imports a delimited file into an existing table. A positive sqlcode is a warning: the import
// counts as successful and the code is returned, so callers must test for negative values, or for
// the positive rc returned when sqlcode is 0, with care.
int SampleSession::impTable(const std::string& dataFile, const std::string& table) {
    const std::string action = "INSERT INTO " + table;
    // The action string is a two-byte length in the machine's byte order followed by the text
    // without a terminating zero. For the table ORG the text has 12 + 3 = 15 characters, so the
    // buffer takes 17 bytes and the length says 15.
    std::string counted(sizeof(uint16_t) + action.size(), '\0');
    const uint16_t length = static_cast<uint16_t>(action.size());
    std::memcpy(counted.data(), &length, sizeof length);
    std::memcpy(counted.data() + sizeof length, action.data(), action.size());
    // The name is appended directly, so m_logFolder must end in a separator.
    const std::string messages = m_logFolder + "IMPMSG.TXT";
    sqldcol columns{};
    // The default method takes the file's columns in their order for the table's columns, so no
    // column list is given.
    columns.dcolmeth = SQL_METH_D;
    sqluimpt_in input{sizeof(sqluimpt_in), 0, 0};
    sqluimpt_out output{};
    output.sizeOfStruct = sizeof output;
    const int rc = sqluimpr_api(dataFile.c_str(), nullptr, &columns, reinterpret_cast<sqlchar*>(counted.data()), "DEL",
                                nullptr, messages.c_str(), 0, &input, &output, nullptr, nullptr, &m_ca);
    if (rc != 0 || m_ca.sqlcode < 0) {
        log("Import to %s failed, SQLCODE = %d\n", table.c_str(), m_ca.sqlcode);
        (void)reportSqlError(0, SQL_NULL_HANDLE);
        report(samplecode::kImportFailed, "TKLTBC", std::to_string(m_ca.sqlcode));
        return m_ca.sqlcode != 0 ? m_ca.sqlcode : rc;
    }
    log("Import to table %s was successful\n", table.c_str());
    return m_ca.sqlcode;
}

int SampleSession::dropDb(const std::string& database) {
    const int rc = sqledrpd_api(database.c_str(), "", &m_ca);
    // Unlike in impTable, a positive sqlcode also counts as a failure here.
    if (rc != 0 || m_ca.sqlcode != 0) return reportSqlError(0, SQL_NULL_HANDLE);
    log("Database %s was successfully dropped\n", database.c_str());
    return 0;
}

int SampleSession::startInstance() {
    // A local sqlca keeps the start's outcome apart from m_ca, which still holds that of the last
    // utility call.
    sqlca own{};
    kvtStartRequest request{};
    kvtInstanceStart(kInstanceVersion, &request, &own);
    return own.sqlcode;
}

int SampleSession::stopInstance() {
    // The outcome of this call stays in m_ca and does not affect the result, which is the stop's
    // own sqlcode.
    sqlefrce_api(-1, nullptr, 0, &m_ca);
    sqlca own{};
    kvtStopRequest request{};
    kvtInstanceStop(kInstanceVersion, &request, &own);
    return own.sqlcode;
}

}  // namespace sample
