// The connection: construction under the wrapper's CLI environment, the
// connect string and its folding rules, the attributes set after the
// connect, disconnect, commit and rollback with the reset of the
// connection's statements, and the operation factories.
#include <cstring>

#include "drdatrace.h"
#include "drdawrap.h"
#include "sqloedu.h"
#include "sqlomem.h"
#include "sqlqg.h"

using namespace drda;

namespace {

constexpr const char* kSystemErrorTitle = "System Error(sqlqg_drda)";

// The engine's isolation code as the CLI's transaction isolation, or -1.
SQLULEN cliIsolation(int code) {
    switch (code) {
    case 0: return SQL_TXN_SERIALIZABLE;
    case 1: return SQL_TXN_READ_COMMITTED;
    case 2: return SQL_TXN_READ_UNCOMMITTED;
    case 3: return SQL_TXN_REPEATABLE_READ;
    // SQLULEN is unsigned, so this is its largest value. A caller must compare with the same cast,
    // as set_attributes does; a test for a negative number would never be true.
    default: return static_cast<SQLULEN>(-1);
    }
}

// The agent's current context in the engine's static data, which a driver
// connect may leave changed: kept before the connect, put back after a
// failed one and after a disconnect.
class EngineContext {
public:
    EngineContext() {
        if (SQLO_STATIC_DATA* data = sqlo_get_static_data()) m_context = data->appContext;
    }
    // The static data is fetched again, not kept from the constructor, so the context goes into
    // whatever area is current after the CLI call.
    void restore() const {
        if (SQLO_STATIC_DATA* data = sqlo_get_static_data()) data->appContext = m_context;
    }

private:
    void* m_context = nullptr;
};

// The connect string's block, wiped before it goes back on every path.
class ConnectBlock {
public:
    // The text holds the password. explicit_bzero is needed because a plain memset just before the
    // release may be dropped as a dead store. The object is the block's one owner: a copy of it
    // would give the same block back twice.
    ~ConnectBlock() {
        if (!m_text) return;
        explicit_bzero(m_text, m_size);
        sqlofmblkEx(m_text);
    }
    // The members are set only once the allocation has succeeded, so after a failure the
    // destructor finds null and does nothing. Call it once for each object: a second call would
    // lose the first block without wiping it.
    int allocate(size_t size) {
        void* block = nullptr;
        const int rc = sqlogmblk(nullptr, size, 0, &block);
        if (rc != 0) return rc;
        m_text = static_cast<char*>(block);
        m_size = size;
        return 0;
    }
    char* text() const { return m_text; }
    size_t size() const { return m_size; }

private:
    char* m_text = nullptr;
    size_t m_size = 0;
};

// The room of the brace-quoted string: every '}' of a value may be doubled.
size_t connectStringSize(const char* dsn, const char* uid, const char* pwd) {
    // The literal has 21 characters and the final 1 is the terminator. Values of 6, 4 and 8
    // characters give 21 + 2 * 18 + 1 = 58 bytes.
    return std::strlen("DSN={};UID={};PWD={};") + 2 * (std::strlen(dsn) + std::strlen(uid) + std::strlen(pwd)) + 1;
}

// The fold character of a server option: its value's first character, 0
// when the option is absent.
char foldOption(Catalog_Info* options, const char* name) {
    Catalog_Option* option = nullptr;
    // An option with an empty value also ends up as 0, because its first character is then the
    // terminator.
    if (options->get_option(name, static_cast<int>(std::strlen(name)), &option) != 0 || !option) return 0;
    return option->get_value()[0];
}

// Given out by get_connect_values where a value is missing, so that callers can read the first
// character without a null test. It is shared and not const, so nothing may write to it; fold_text
// returns before it changes an empty text.
char g_empty[1] = {};

// Looks at the first diagnostic record only, so it must directly follow the failed SQLSetEnvAttr:
// another CLI call on the environment would replace the records. The state buffer is five
// characters and a terminator.
bool environmentInUse(SQLHENV env) {
    char state[6] = {};
    SQLINTEGER native = 0;
    return SQLGetDiagRec(SQL_HANDLE_ENV, env, 1, reinterpret_cast<SQLCHAR*>(state), &native, nullptr, 0, nullptr) ==
               SQL_SUCCESS &&
           std::strcmp(state, "HY010") == 0;
}

}  // namespace

sqlqg_drda_connection::sqlqg_drda_connection(sqlqg_drda_server* server, FencedRemote_User* user, int* rc)
    : Remote_Connection(server, user, 1, rc) {
    construct(rc);
}

// There is no user object here, so get_connect_values falls back to these two values and an empty
// accounting string.
sqlqg_drda_connection::sqlqg_drda_connection(sqlqg_drda_server* server, char* authid, char* password, int* rc)
    : Remote_Connection(server, nullptr, 1, rc), remote_authid(authid), remote_password(password) {
    construct(rc);
}

// The common part of both constructors. A constructor has no return value, so the outcome goes out
// through rc, and a failure that the base class left there ends the work before any CLI call.
void sqlqg_drda_connection::construct(int* rc) {
    Trace trace(kFnConnectionCreate);
    if (*rc != 0) return;
    // The null environment handle makes this a setting of the process and not of one environment,
    // which is also why its failure is reported on a null handle.
    SQLRETURN cli = SQLSetEnvAttr(SQL_NULL_HENV, KVTCLI_ATTR_PROCESS_CONTROL, reinterpret_cast<SQLPOINTER>(1),
                                  SQL_IS_INTEGER);
    if (!SQL_SUCCEEDED(cli)) {
        *rc = report_cli_error(SQL_HANDLE_ENV, SQL_NULL_HANDLE, "Set ProcessCTL failed");
        logText(kFnConnectionCreate, 1, "Set ProcessCTL failed");
        trace.result(*rc);
        return;
    }
    const SQLHENV env = drda_server()->drda_wrapper()->environment_handle;
    // ODBC wants the version declared before a connection handle is allocated from the
    // environment, so this step cannot move below SQLAllocHandle.
    cli = SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    // An environment that holds connections already refuses the version
    // (HY010): the first connection set it, so a second one goes on.
    if (cli == SQL_ERROR && environmentInUse(env)) cli = SQL_SUCCESS;
    auto onEnvironment = [&] { return report_cli_error(SQL_HANDLE_ENV, env, "Connection"); };
    if (int code = cliOutcome(cli, onEnvironment); code != 0) {
        *rc = trace.result(code);
        return;
    }
    // The diagnostics of a connection that could not be had are the environment's.
    if (int code = cliOutcome(SQLAllocHandle(SQL_HANDLE_DBC, env, &connection_handle), onEnvironment); code != 0)
        *rc = trace.result(code);
}

sqlqg_drda_connection::~sqlqg_drda_connection() {
    Trace trace(kFnConnectionDestroy);
    // Only the handle is freed here. The CLI refuses to free a handle that is still connected, so
    // disconnect has to come first. A refusal is reported, and the member is cleared all the same.
    if (connection_handle != SQL_NULL_HDBC && SQLFreeHandle(SQL_HANDLE_DBC, connection_handle) != SQL_SUCCESS)
        report_cli_error(SQL_HANDLE_DBC, connection_handle, "Connection");
    connection_handle = SQL_NULL_HDBC;
}

// The record is local and dropped on return: what lasts is the SQL code that sqlgnerr raises, its
// log entries and the returned code. A missing server gives empty names, so this can be called
// before the server is known to exist.
int sqlqg_drda_connection::report_cli_error(int16_t kind, SQLHANDLE handle, const char* label) {
    DrdaErrorRecord record;
    sqlqg_drda_server* server = drda_server();
    return sqlgnerr(kind, handle, label, 0, 0, &record, kModeDefault, server ? server->get_name() : "",
                    server ? server->remote_database_name : "", 1);
}

// Folds in place and keeps the length, so the caller's own string changes. Null and empty texts
// are accepted and left alone, which lets get_connect_values fold before it replaces nulls.
int sqlqg_drda_connection::fold_text(char fold, char* text) {
    Trace trace(kFnFoldText);
    if (!text || text[0] == '\0') return 0;
    const int length = static_cast<int>(std::strlen(text));
    switch (fold) {
    case 'U': Wrapper_Utilities::convert_to_upper(text, length, Wrapper_Utilities::get_codepage()); break;
    case 'L': Wrapper_Utilities::convert_to_lower(text, length, Wrapper_Utilities::get_codepage()); break;
    case 'N': case 0: break;
    // An unknown flag, a lower-case 'u' for example, is logged as a warning and the text stays as
    // it was; the connect is not stopped. The flag is logged with length 1 because it has no
    // terminator.
    default: {
        const char flag = fold;
        sqlt_logerr_str(kLogComponent, kFnFoldText, 1, "Invalid fold flag", &flag, 1, SQLT_LEVEL_WARNING);
        break;
    }
    }
    return 0;
}

// The results point at strings held by the user object or this connection, or at g_empty, so the
// caller must not free them. The user ID and password are never null on return; the accounting
// string of a user object may be.
int sqlqg_drda_connection::get_connect_values(char** authid, char** password, char** accounting) {
    Trace trace(kFnConnectValues);
    *authid = *password = *accounting = nullptr;
    sqlqg_drda_server* server = drda_server();
    if (server->password_flag == 0) server->password_flag = 2;
    const char foldId = foldOption(server->get_options(), "FOLD_ID");
    const char foldPw = foldOption(server->get_options(), "FOLD_PW");
    if (auto* user = static_cast<sqlqg_drda_user*>(get_user())) {
        *authid = user->remote_authid;
        *password = user->remote_password;
        *accounting = user->accounting_string;
    } else {
        *authid = remote_authid;
        *password = remote_password;
        *accounting = g_empty;
    }
    // Folding and the cut at the blank below work on the stored strings themselves, so a later
    // connect starts from the changed text. Repeating both steps on it changes nothing more.
    fold_text(foldId, *authid);
    fold_text(foldPw, *password);
    // The user ID ends at its first blank: "SMITH   " becomes "SMITH". The password is not cut, so
    // blanks in it are kept.
    if (!*authid)
        *authid = g_empty;
    else if (char* blank = std::strchr(*authid, ' '))
        *blank = '\0';
    if (!*password) *password = g_empty;
    return 0;
}

int sqlqg_drda_connection::connect() {
    Trace trace(kFnConnect);
    // Taken before any CLI call, since after SQLDriverConnect the earlier context could no longer
    // be read.
    const EngineContext context;
    sqlqg_drda_server* server = drda_server();
    if (!server) {
        const int rc = sqlqgError("sqlqgddl", -901, 1, -1, "drda connect - server NULL");
        sqlt_logerr_string(kLogComponent, kFnConnect, 1, kSystemErrorTitle,
                           "drda connect - server or user NULL - (SQL0901N)", SQLT_LEVEL_ERROR);
        return trace.result(rc);
    }
    char *authid, *password, *accounting;
    get_connect_values(&authid, &password, &accounting);
    // An empty password ends the connect before a block is allocated or the server is contacted.
    // An empty user ID is not tested here.
    if (password[0] == '\0') {
        const int rc = sqlqgError("BuildConnect", -1822, 1, -1, "User mapping missing");
        sqlt_logerr_string(kLogComponent, kFnConnect, 2, kSystemErrorTitle, "DRDA build connect - null remote password",
                           SQLT_LEVEL_ERROR);
        return trace.result(rc);
    }
    ConnectBlock block;
    if (int rc = block.allocate(connectStringSize(server->remote_database_name, authid, password)); rc != 0)
        return trace.result(rc);
    // Every value brace-quoted: no value can add an attribute (a driver to load).
    if (kvtcliBuildConnectString(server->remote_database_name, authid, password, block.text(), block.size()) !=
        SQL_SUCCESS)
        return trace.result(sqlqgError("BuildConnect", -1822, 1, -1, "connect string"));
    // Only the database name and the user ID go to the trace. The password and the finished
    // connect string, which contains it, must stay out.
    trace.data(1, server->remote_database_name, std::strlen(server->remote_database_name));
    trace.data(2, authid, std::strlen(authid));

    // SQL_DRIVER_NOPROMPT makes the driver fail when the string is not enough, where it might
    // otherwise open a dialog. The completed string is not asked for, so no second copy of the
    // password is made.
    const SQLRETURN cli = SQLDriverConnect(connection_handle, nullptr, reinterpret_cast<SQLCHAR*>(block.text()),
                                           SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    // Tests the raw return, because success with information is still a connection and keeps the
    // context that the driver left.
    if (!SQL_SUCCEEDED(cli)) context.restore();
    if (int rc = checked(cli, "DriverConnect"); rc != 0) return trace.result(rc);
    return trace.result(set_attributes(accounting));
}

// Reports on the connection handle, so it suits only calls made on that handle. Success with
// information is reported and then counts as 0.
int sqlqg_drda_connection::checked(SQLRETURN cli, const char* label) {
    return cliOutcome(cli, [&] { return report_cli_error(SQL_HANDLE_DBC, connection_handle, label); });
}

// The connection's attributes after the driver connect: autocommit off, the
// isolation, the accounting string, the wrapper's mark.
int sqlqg_drda_connection::set_attributes(const char* accounting) {
    if (int rc = checked(SQLSetConnectAttr(connection_handle, SQL_ATTR_AUTOCOMMIT,
                                        reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), SQL_IS_INTEGER),
                      "SQLSetConnectAttr");
        rc != 0)
        return rc;
    // Codes 0 to 3 are accepted. Any other ends the setup with -901 before the accounting string
    // or the isolation is sent.
    const int code = Wrapper_Utilities::get_isolation();
    const SQLULEN isolation = cliIsolation(code);
    if (isolation == static_cast<SQLULEN>(-1)) {
        const int rc = sqlqgError("sqlqgdrc", -901, 1, -1, "Invalid isolation level");
        const char byte = static_cast<char>(code);
        sqlt_logerr_str(kLogComponent, kFnConnect, 3, "Invalid isolation level", &byte, 1, SQLT_LEVEL_ERROR);
        return rc;
    }
    // Both tests are needed: a user object may hold a null pointer, and the fallback is the empty
    // string.
    if (accounting && accounting[0] != '\0') {
        if (int rc = checked(SQLSetConnectAttr(connection_handle, KVTCLI_ATTR_ACCOUNTING,
                                            const_cast<char*>(accounting), static_cast<SQLINTEGER>(std::strlen(accounting))),
                          "SQLSetConnectAttr");
            rc != 0)
            return rc;
    }
    if (int rc = checked(SQLSetConnectOption(connection_handle, SQL_TXN_ISOLATION, isolation), "SQLSetConnectOption");
        rc != 0)
        return rc;
    // Set last, so a connection carries the mark only when the earlier steps have succeeded.
    return checked(SQLSetConnectAttr(connection_handle, KVTCLI_ATTR_WRAPPER_CONNECTION, reinterpret_cast<SQLPOINTER>(1),
                                  SQL_NTS),
                "SQLSetConnectOption");
}

int sqlqg_drda_connection::disconnect() {
    Trace trace(kFnDisconnect);
    const EngineContext context;
    const SQLRETURN cli = SQLDisconnect(connection_handle);
    // Put back whatever SQLDisconnect returned, unlike in connect, where only a failure does so.
    context.restore();
    return trace.result(checked(cli, "SQLDisconnect"));
}

// The statements are told only after the CLI has ended the transaction. When it fails they keep
// their state and the mapped code is returned.
int sqlqg_drda_connection::end_transaction(SQLSMALLINT completion, const char* label) {
    const SQLRETURN cli = SQLEndTran(SQL_HANDLE_DBC, connection_handle, completion);
    // No data is a unit of work that had nothing to end.
    if (int rc = checked(cli == SQL_NO_DATA ? SQL_SUCCESS : cli, label); rc != 0) return rc;
    statements_transaction_ended();
    return 0;
}

int sqlqg_drda_connection::commit() {
    Trace trace(kFnCommit);
    return trace.result(end_transaction(SQL_COMMIT, "commit"));
}

int sqlqg_drda_connection::rollback() {
    Trace trace(kFnRollback);
    return trace.result(end_transaction(SQL_ROLLBACK, "rollback"));
}

int sqlqg_drda_connection::statements_transaction_ended() {
    Trace trace(kFnTransactionEnded);
    // The link is read after the call, so transaction_ended must leave its statement allocated and
    // in the list.
    for (DRDA_Statement* statement = statement_list; statement; statement = statement->next)
        statement->transaction_ended();
    return 0;
}
