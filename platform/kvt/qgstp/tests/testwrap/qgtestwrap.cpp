// libqgtestwrap.so: a small wrapper over the product's CLI that proves the
// framework and the harness: a server names a data source (server option
// DBNAME), a connection logs on with the user mapping's remote log-on, a
// query prepares the operation's text with its bound markers rewritten to
// parameter markers, binds the output values and fetches row by row, a
// pass-through describes its result, a data change or a lock runs its text
// with its values, a savepoint names itself as a quoted identifier. Every object comes from the framework's allocator and
// reports a NULL allocation as the wrappers do.
#include <cstring>
#include <string>
#include <vector>

#include "kvtexport.h"
#include "kvtsqlcli.h"
#include "sqlqgstp.h"

namespace {

// Routine name passed with most of the errors raised here.
constexpr const char* kRoutine = "qgtestwrap";

// A CLI failure as an engine error: the driver's SQL code (the CLI
// normalises it), the SQLSTATE and message as tokens.
int cliError(SQLSMALLINT type, SQLHANDLE handle, const char* what) {
    // Zeroed buffers keep the tokens terminated strings even when the CLI has no diagnostic record
    // to give.
    SQLCHAR state[6] = {};
    SQLCHAR message[256] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    SQLGetDiagRec(type, handle, 1, state, &native, message, sizeof message, &length);
    // Only a negative native code is taken as an SQL code: -204 stays -204, while 0 or a positive
    // value becomes -901, so a failure never returns as success.
    const int32_t code = native < 0 ? native : -901;
    return sqlqgError(kRoutine, code, 3, -1, what, -1, reinterpret_cast<char*>(state), -1,
                      reinterpret_cast<char*>(message));
}

// SQL_NO_DATA is not covered; callers for which it is a normal outcome test for it before calling
// ok().
bool ok(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

// The C and SQL types of a value kind, its column size.
struct Binding {
    SQLSMALLINT cType, sqlType;
};
// Both directions use this table, so a kind missing here can be neither an input nor an output. On
// false `out` is untouched and the caller raises -901.
bool bindingOf(uint16_t kind, uint8_t bitData, Binding& out) {
    switch (kind) {
    case 0: out = {SQL_C_SSHORT, SQL_SMALLINT}; return true;
    case 1: out = {SQL_C_SLONG, SQL_INTEGER}; return true;
    case 3: out = {SQL_C_DOUBLE, SQL_DOUBLE}; return true;
    case 5: out = {SQL_C_SBIGINT, SQL_BIGINT}; return true;
    // Bit data is exchanged as SQL_C_BINARY so that the CLI does no character conversion on it;
    // the SQL type stays SQL_VARCHAR either way.
    case 256: case 257: out = {static_cast<SQLSMALLINT>(bitData ? SQL_C_BINARY : SQL_C_CHAR), SQL_VARCHAR}; return true;
    default: return false;
    }
}

class TestConnection;

// One CLI statement of an operation: its input values bound to the
// parameter markers of the operation's text, its output values bound to
// the result's columns.
class Statement {
public:
    ~Statement() { release(); }
    // Clearing the handle makes a second call do nothing, which matters because both prepare() and
    // the destructor call this.
    void release() {
        if (m_handle) SQLFreeHandle(SQL_HANDLE_STMT, m_handle);
        m_handle = SQL_NULL_HSTMT;
    }
    SQLHSTMT handle() const { return m_handle; }

    // Builds a new CLI statement from scratch: allocate, restore the text, bind each marker while
    // rewriting it, prepare, then bind the outputs. After a failure part way the handle stays
    // allocated until the next prepare() or the destructor frees it.
    int prepare(Remote_Operation& op, SQLHDBC dbc) {
        release();
        // When an allocation fails, the CLI keeps the diagnostics on the parent handle, so the
        // error is read from the connection.
        if (!ok(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &m_handle))) return cliError(SQL_HANDLE_DBC, dbc, "SQLAllocHandle");
        Runtime_Operation* runtime = VX_Wrapper_Utilities::get_runtime_op(&op);
        sqlri_rcollist* inputs = nullptr;
        sqlri_rcollist* outputs = nullptr;
        if (int rc = VX_Wrapper_Utilities::get_runtime_input_column_list(runtime, &inputs); rc != 0) return rc;
        if (int rc = VX_Wrapper_Utilities::get_runtime_output_column_list(runtime, &outputs); rc != 0) return rc;
        // The text returns to the statement's own before its markers go.
        if (int rc = op.copy_SQL_statement(runtime->get_query()->statement); rc != 0) return rc;
        // Sized before the loop because SQLBindParameter stores the address of each element and
        // reads it at execution. Resizing the vector after a bind would leave the CLI with
        // dangling pointers.
        m_inputIndicators.assign(inputs ? static_cast<size_t>(inputs->count) : 0, 0);
        SQLUSMALLINT parameter = 0;
        // Parameters are numbered by position in the text, inputs by the number in the marker.
        // Markers for inputs 1, 0, 1 become parameters 1, 2, 3, with the first and third bound to
        // the same column and the same indicator.
        for (int at = op.find_host_var(0); at >= 0; at = op.find_host_var(at)) {
            sqlri_rcol* column = nullptr;
            // The number has to be read before move_host_var_ptr() below rewrites the marker that
            // holds it.
            const int n = op.get_host_var_number(at);
            if (inputs == nullptr) return sqlqgError(kRoutine, -901, 1, -1, "marker without input values");
            if (int rc = VX_Wrapper_Utilities::get_runtime_column_info(inputs, n, &column); rc != 0) return rc;
            if (int rc = bindInput(*column, ++parameter, m_inputIndicators[static_cast<size_t>(n)]); rc != 0) return rc;
            at = op.move_host_var_ptr(at, true);
        }
        // Fetched only after the loop, so that the prepared text is the one with parameter
        // markers.
        const char* text = op.get_SQL_statement();
        if (!ok(SQLPrepare(m_handle, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)), SQL_NTS)))
            return cliError(SQL_HANDLE_STMT, m_handle, "SQLPrepare");
        m_outputs = outputs;
        // The same rule holds as for the input indicators: full size first, since SQLBindCol keeps
        // the element addresses for every later fetch.
        m_outputIndicators.assign(outputs ? static_cast<size_t>(outputs->count) : 0, 0);
        for (int i = 0; outputs && i < outputs->count; ++i) {
            sqlri_rcol* column = nullptr;
            if (int rc = VX_Wrapper_Utilities::get_runtime_column_info(outputs, i, &column); rc != 0) return rc;
            Binding b{};
            if (!bindingOf(column->value.type, column->bit_data, b))
                return sqlqgError(kRoutine, -901, 1, -1, "unknown output type");
            // List index i is CLI column i + 1. Each SQLFetch writes straight into the column's
            // own buffer, so the runtime's output list must outlive the fetches.
            if (!ok(SQLBindCol(m_handle, static_cast<SQLUSMALLINT>(i + 1), b.cType, column->value.data,
                               column->buffer_length, &m_outputIndicators[static_cast<size_t>(i)])))
                return cliError(SQL_HANDLE_STMT, m_handle, "SQLBindCol");
        }
        return 0;
    }

    // Moves the fetched row's indicators into the output values.
    void takeRow() {
        // Without an output list there is nothing to move, so a statement prepared without outputs
        // passes through here unharmed.
        for (int i = 0; m_outputs && i < m_outputs->count; ++i) {
            sqlz_value& value = m_outputs->columns[i]->value;
            const SQLLEN indicator = m_outputIndicators[static_cast<size_t>(i)];
            if (indicator == SQL_NULL_DATA) {
                // Bit 0 of the flags marks a null. The length is left alone in that case, and the
                // bit is cleared again below for a row that has a value.
                value.flags |= 1;
                continue;
            }
            value.flags &= static_cast<uint16_t>(~1u);
            if (value.type == 256 || value.type == 257) {
                // The CLI reports the full length even when it cut the text, and keeps one byte of
                // a character buffer for the terminator. With a buffer of 11 and an indicator of
                // 15 the stored length is 10.
                const SQLLEN room = m_outputs->columns[i]->buffer_length - 1;
                value.length = static_cast<int16_t>(indicator < room ? indicator : room);
            }
        }
    }

private:
    int bindInput(sqlri_rcol& column, SQLUSMALLINT parameter, SQLLEN& indicator) {
        Binding b{};
        if (!bindingOf(column.value.type, column.bit_data, b))
            return sqlqgError(kRoutine, -901, 1, -1, "unknown input type");
        const bool text = column.value.type == 256 || column.value.type == 257;
        // A null value overrides the length. For fixed-size types the CLI takes the size from the
        // C type, so 0 only means "not null".
        indicator = (column.value.flags & 1) ? SQL_NULL_DATA : (text ? column.value.length : 0);
        // The declared column length is preferred as the parameter size; the length of the current
        // value serves when none is declared.
        const SQLULEN size = text ? static_cast<SQLULEN>(column.column_length > 0 ? column.column_length : column.value.length) : 0;
        if (!ok(SQLBindParameter(m_handle, parameter, SQL_PARAM_INPUT, b.cType, b.sqlType, size, 0, column.value.data,
                                 column.buffer_length, &indicator)))
            return cliError(SQL_HANDLE_STMT, m_handle, "SQLBindParameter");
        return 0;
    }

    SQLHSTMT m_handle = SQL_NULL_HSTMT;
    sqlri_rcollist* m_outputs = nullptr;
    std::vector<SQLLEN> m_inputIndicators, m_outputIndicators;
};

// Keeps the data source name for its connections and creates users, nicknames and connections.
// Those factories are defined further down, once the classes they build are complete.
class TestServer : public FencedRelational_Server {
public:
    TestServer(const char* name, FencedRelational_Wrapper* wrapper, int* rc) : FencedRelational_Server(name, wrapper, rc) {}
    int Drda_Server_Init(Server_Info*) override {
        Catalog_Option* option = nullptr;
        // The option is mandatory: without DBNAME there is nothing to connect to, so
        // initialization fails with -901. The 6 is the length of the option name.
        if (get_options()->get_option("DBNAME", 6, &option) != 0) return sqlqgError(kRoutine, -901, 1, -1, "Null DBNAME");
        m_dataSource = option->get_value();
        return 0;
    }
    FencedRemote_User* create_remote_user(const char* name, int* rc) override;
    FencedRelational_Nickname* create_nickname(const char* schema, const char* table, int* rc) override;
    int create_my_connection(FencedRemote_User* user, Remote_Connection** out) override;
    const std::string& dataSource() const { return m_dataSource; }
    SQLHENV environment() const;

private:
    std::string m_dataSource;
};

// Owns the one CLI environment under which all connections of its servers are allocated, so it has
// to outlive them.
class TestWrapper : public FencedRelational_Wrapper {
public:
    explicit TestWrapper(int* rc) : FencedRelational_Wrapper(rc, 'R', 0) {
        // The ODBC version must be set before a connection handle can be allocated. With no parent
        // handle to hold diagnostics, a failure gets a fixed message, handed back through `rc`
        // because a constructor returns nothing.
        if (!ok(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_env)) ||
            !ok(SQLSetEnvAttr(m_env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0)))
            *rc = sqlqgError(kRoutine, -901, 1, -1, "SQL_HANDLE_ENV alloc failed!");
    }
    ~TestWrapper() override {
        if (m_env) SQLFreeHandle(SQL_HANDLE_ENV, m_env);
    }
    int initialize_my_wrapper(Wrapper_Info*) override { return 0; }
    FencedRelational_Server* create_server(const char* name, int* rc) override {
        // The placement form takes `rc` and yields null when the allocation fails. The generic
        // error is raised only if `rc` is still 0, so a code already set is kept.
        auto* server = new (rc) TestServer(name, this, rc);
        if (server == nullptr && *rc == 0) *rc = sqlqgError(kRoutine, -901, 1, -1, "NULL Server");
        return server;
    }
    SQLHENV environment() const { return m_env; }

private:
    SQLHENV m_env = SQL_NULL_HENV;
};

// The cast relies on create_server() being where TestServer objects are made, which passes the
// TestWrapper itself as their wrapper.
SQLHENV TestServer::environment() const { return static_cast<TestWrapper*>(get_wrapper())->environment(); }

// Adds no state of its own; connect() reads the remote log-on from the base class's fields.
class TestUser : public FencedRelational_User {
public:
    TestUser(const char* name, FencedRelational_Server* server, int* rc) : FencedRelational_User(name, server, rc) {}
    int initialize_my_user(User_Info*) override { return 0; }
};

FencedRemote_User* TestServer::create_remote_user(const char* name, int* rc) {
    auto* user = new (rc) TestUser(name, this, rc);
    if (user == nullptr && *rc == 0) *rc = sqlqgError(kRoutine, -901, 1, -1, "null remote user");
    return user;
}

// A small state machine over one Statement. Opening moves from new through prepared to open,
// fetching ends in end of data, and closing falls back to prepared, so the next open only executes
// again.
class TestQuery : public Remote_Query {
public:
    TestQuery(Remote_Connection* connection, Runtime_Operation* op, SQLHDBC dbc, int* rc)
        : Remote_Query(connection, op, rc), m_dbc(dbc) {}
    int open_query() override {
        // The two steps advance the state separately. If the execution fails the state stays at 1,
        // and the next call retries it without preparing again.
        if (m_status == 0) {
            if (int rc = m_statement.prepare(*this, m_dbc); rc != 0) return rc;
            m_status = 1;
        }
        if (m_status == 1) {
            if (!ok(SQLExecute(m_statement.handle()))) return cliError(SQL_HANDLE_STMT, m_statement.handle(), "open");
            m_status = 2;
        }
        return 0;
    }
    int reopen_query(int16_t flag) override {
        // A nonzero flag forces a full prepare, which frees the old CLI statement with its cursor
        // and binds the input values anew.
        if (flag) m_status = 0;
        return open_query();
    }
    int fetch_row() override {
        // A fetch on a query that is new or closed opens it first, so callers need no separate
        // open.
        if (m_status < 2)
            if (int rc = open_query(); rc != 0) return rc;
        // End of data is remembered: further fetches answer it without calling SQLFetch again.
        if (m_status == 3) return SQLQG_END_OF_DATA;
        const SQLRETURN rc = SQLFetch(m_statement.handle());
        if (rc == SQL_NO_DATA) {
            m_status = 3;
            return SQLQG_END_OF_DATA;
        }
        if (!ok(rc)) return cliError(SQL_HANDLE_STMT, m_statement.handle(), "SQLFetch");
        m_statement.takeRow();
        return 0;
    }
    int close_query(int32_t) override {
        // States 2 and 3 both hold an open cursor, since reaching the last row does not close it.
        // Executing the statement again without this call would be a cursor state error.
        if (m_status >= 2) SQLCloseCursor(m_statement.handle());
        // A prepared statement is kept: 3 and 2 become 1, while a query that was never prepared
        // stays at 0.
        m_status = m_status >= 1 ? 1 : 0;
        return 0;
    }
    int fetch_lob_piece(int32_t, char*, int32_t, int32_t*, int32_t*) override {
        // bindingOf() offers no LOB binding, so there are no pieces to hand out.
        return sqlqgError(kRoutine, -901, 1, -1, "no LOB columns");
    }
    int32_t get_lob_status() override { return 0; }
    void reset_lob_status() override {}

private:
    SQLHDBC m_dbc;
    Statement m_statement;
    int m_status = 0;  // 0 new, 1 prepared, 2 open, 3 end of data
};

// Insert, update and delete share one path because the operation's text already says which change
// it is.
class TestIUD : public Remote_IUD {
public:
    TestIUD(Remote_Connection* connection, Runtime_Operation* op, SQLHDBC dbc, int* rc)
        : Remote_IUD(connection, op, rc), m_dbc(dbc) {}
    int insert_row(int32_t* rows) override { return execute(rows); }
    int update_row(int32_t* rows) override { return execute(rows); }
    int delete_row(int32_t* rows) override { return execute(rows); }

private:
    int execute(int32_t* rows) {
        // Cleared first, so every error return leaves a count of 0.
        if (rows) *rows = 0;
        // The statement is reused from row to row; `prepare_again`, inherited from the base class,
        // forces new text and new bindings.
        if (!m_prepared || prepare_again) {
            if (int rc = m_statement.prepare(*this, m_dbc); rc != 0) return rc;
            m_prepared = true;
        }
        const SQLRETURN rc = SQLExecute(m_statement.handle());
        // The CLI answers SQL_NO_DATA when a searched update or delete touches no row, which is
        // not a failure.
        if (rc == SQL_NO_DATA) return SQLQG_END_OF_DATA;
        if (!ok(rc)) return cliError(SQL_HANDLE_STMT, m_statement.handle(), "SQLExecute");
        SQLLEN count = 0;
        if (ok(SQLRowCount(m_statement.handle(), &count)) && rows) *rows = static_cast<int32_t>(count);
        // An update of 3 rows stores 3 and returns 0. A count of 0 gives end of data, as
        // SQL_NO_DATA does above; so does a failed SQLRowCount, because `count` then keeps its 0.
        return count == 0 ? SQLQG_END_OF_DATA : 0;
    }
    SQLHDBC m_dbc;
    Statement m_statement;
    bool m_prepared = false;
};

class TestSVPT : public Remote_SVPT {
public:
    TestSVPT(Remote_Connection* connection, Runtime_Operation* op, SQLHDBC dbc, int* rc)
        : Remote_SVPT(connection, op, rc), m_dbc(dbc) {}
    // The verbs end in a blank because run() appends the quoted name directly.
    int set_savepoint() override { return run("SAVEPOINT "); }
    int release_savepoint() override { return run("RELEASE SAVEPOINT "); }
    int rollback_to_savepoint() override { return run("ROLLBACK TO SAVEPOINT "); }

private:
    // The name goes in as a delimited identifier, never as SQL text.
    int run(const char* verb) {
        std::string text = std::string(verb) + "\"";
        // Doubling each quote keeps it inside the identifier: the name A"B gives SAVEPOINT "A""B".
        for (const char* c = get_svpt_name(); *c; ++c) text += *c == '"' ? std::string("\"\"") : std::string(1, *c);
        text += "\"";
        // The operation's own statement is set to the same text, while the execution below uses
        // the local string.
        if (int rc = copy_SQL_statement(text.c_str()); rc != 0) return rc;
        SQLHSTMT statement = SQL_NULL_HSTMT;
        if (!ok(SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &statement))) return cliError(SQL_HANDLE_DBC, m_dbc, "SQLAllocHandle");
        const SQLRETURN rc = SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS);
        // The diagnostics belong to the statement handle, so they must be read before it is freed.
        const int result = ok(rc) ? 0 : cliError(SQL_HANDLE_STMT, statement, "SQLExecDirect");
        SQLFreeHandle(SQL_HANDLE_STMT, statement);
        return result;
    }
    SQLHDBC m_dbc;
};

// The described kind of an SQL type (the engine's SQL type codes).
int16_t describedKind(SQLSMALLINT type) {
    switch (type) {
    case SQL_INTEGER: return 496;
    case SQL_SMALLINT: return 500;
    case SQL_BIGINT: return 492;
    case SQL_DOUBLE: case SQL_FLOAT: case SQL_REAL: return 480;
    case SQL_DECIMAL: case SQL_NUMERIC: return 484;
    case SQL_CHAR: return 452;
    default: return 448;  // the rest as varying character text
    }
}

// Preparing comes first and describes the result at once. After that the statement is either run
// with execute_passthru() or read through open, fetch and close.
class TestPassthru : public Remote_Passthru {
public:
    TestPassthru(Remote_Connection* connection, Runtime_Operation* op, SQLHDBC dbc, int* rc)
        : Remote_Passthru(connection, op, rc), m_dbc(dbc) {}
    int prepare_remote_passthru(Runtime_Data_Desc_List* list) override {
        if (int rc = m_statement.prepare(*this, m_dbc); rc != 0) return rc;
        return describe_passthru(list);
    }
    int describe_passthru(Runtime_Data_Desc_List* list) override {
        SQLSMALLINT count = 0;
        // A statement without a result set reports 0 columns; the list is then sized to 0 and the
        // loop does not run.
        if (!ok(SQLNumResultCols(m_statement.handle(), &count)))
            return cliError(SQL_HANDLE_STMT, m_statement.handle(), "describe");
        if (int rc = list->set_number_of_values(count); rc != 0) return rc;
        for (SQLSMALLINT i = 1; i <= count; ++i) {
            // Room for 128 bytes of name and the terminator.
            SQLCHAR name[129] = {};
            SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
            SQLULEN size = 0;
            if (!ok(SQLDescribeCol(m_statement.handle(), i, name, sizeof name, &nameLength, &type, &size, &digits,
                                   &nullable)))
                return cliError(SQL_HANDLE_STMT, m_statement.handle(), "describe");
            int rc = 0;
            // A DECIMAL(9,2) column arrives as size 9 and digits 2 and is described with code 484.
            // Only a definite SQL_NO_NULLS makes a column not nullable; unknown nullability counts
            // as nullable.
            auto* desc = new (&rc) Runtime_Data_Desc(&rc, describedKind(type), static_cast<int32_t>(size),
                                                      get_connection()->get_codepage(), nullable != SQL_NO_NULLS,
                                                      static_cast<uint8_t>(size), static_cast<uint8_t>(digits),
                                                      reinterpret_cast<char*>(name), nameLength, 0);
            if (desc == nullptr) return sqlqgError(kRoutine, -1822, 1, -1, "null descriptor");
            // CLI columns count from 1, list entries from 0. When the list refuses the descriptor
            // it still belongs to this method and is deleted here.
            if (rc = list->set_ith_value(desc, i - 1); rc != 0) {
                delete desc;
                return rc;
            }
        }
        // Marked only after every column is stored, so an early error return leaves the mark
        // unset. An operation may have no pass-through information, hence the test.
        if (sqlri_rpassthru* info = VX_Wrapper_Utilities::get_runtime_passthru_info(get_runtime_operation()))
            info->described = 1;
        return 0;
    }
    int execute_passthru() override {
        const SQLRETURN rc = SQLExecute(m_statement.handle());
        if (rc == SQL_NO_DATA) return SQLQG_END_OF_DATA;
        return ok(rc) ? 0 : cliError(SQL_HANDLE_STMT, m_statement.handle(), "SQLExecute");
    }
    int open_passthru() override {
        if (!ok(SQLExecute(m_statement.handle()))) return cliError(SQL_HANDLE_STMT, m_statement.handle(), "open");
        m_open = true;
        return 0;
    }
    int fetch_passthru() override {
        const SQLRETURN rc = SQLFetch(m_statement.handle());
        if (rc == SQL_NO_DATA) return SQLQG_END_OF_DATA;
        if (!ok(rc)) return cliError(SQL_HANDLE_STMT, m_statement.handle(), "SQLFetch");
        m_statement.takeRow();
        return 0;
    }
    int close_passthru() override {
        // Closing a cursor that is not open is a CLI error, so `m_open` limits the call to
        // statements run by open_passthru(), and a repeated close does nothing.
        if (m_open) SQLCloseCursor(m_statement.handle());
        m_open = false;
        return 0;
    }

private:
    SQLHDBC m_dbc;
    Statement m_statement;
    bool m_open = false;
};

// A lock runs the operation's text (the engine's lock statement) as it is.
class TestLock : public Remote_Lock {
public:
    TestLock(Remote_Connection* connection, Runtime_Operation* op, SQLHDBC dbc, int* rc)
        : Remote_Lock(connection, op, rc), m_dbc(dbc) {}
    // Uses the same prepare as the other operations, so markers in the text, if there are any, are
    // bound too.
    int prepare_lock() override { return m_statement.prepare(*this, m_dbc); }
    int execute_lock() override {
        return ok(SQLExecute(m_statement.handle())) ? 0 : cliError(SQL_HANDLE_STMT, m_statement.handle(), "SQLExecute");
    }

private:
    SQLHDBC m_dbc;
    Statement m_statement;
};

// One CLI connection for one user of a server. It owns the connection handle and hands it to the
// operations it creates, which allocate their statements on it and therefore must be gone before
// it is.
class TestConnection : public Remote_Connection {
public:
    TestConnection(TestServer* server, FencedRemote_User* user, int* rc) : Remote_Connection(server, user, 1, rc), m_server(server) {
        // Skipped when the base constructor has already failed, so that its error code is not
        // overwritten.
        if (*rc == 0 && !ok(SQLAllocHandle(SQL_HANDLE_DBC, server->environment(), &m_dbc)))
            *rc = cliError(SQL_HANDLE_ENV, server->environment(), "SQLAllocHandle");
    }
    ~TestConnection() override {
        // The CLI does not free a handle that is still connected, so disconnect() belongs before
        // destruction.
        if (m_dbc) SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
    }
    int connect() override {
        FencedRemote_User* user = get_user();
        // An empty remote password counts as a missing mapping, just as a missing user does, and
        // the log-on is not attempted.
        if (user == nullptr || user->remote_password[0] == '\0')
            return sqlqgError("BuildConnect", -1822, 1, -1, "User mapping missing");
        char text[1024];
        if (!ok(kvtcliBuildConnectString(m_server->dataSource().c_str(), user->remote_authid, user->remote_password,
                                         text, sizeof text)))
            return sqlqgError(kRoutine, -901, 1, -1, "connect string too long");
        // With no window and SQL_DRIVER_NOPROMPT the driver never asks for missing details: the
        // string alone must be enough to connect.
        const SQLRETURN rc = SQLDriverConnect(m_dbc, nullptr, reinterpret_cast<SQLCHAR*>(text), SQL_NTS, nullptr, 0,
                                              nullptr, SQL_DRIVER_NOPROMPT);
        // The buffer holds the password. It is wiped before the result is checked, so the failure
        // path is covered too, and explicit_bzero is not optimized away as a plain memset could
        // be.
        explicit_bzero(text, sizeof text);
        if (!ok(rc)) return cliError(SQL_HANDLE_DBC, m_dbc, "DriverConnect");
        // Without this each statement would commit by itself, and commit(), rollback() and the
        // savepoints would have nothing to act on.
        if (!ok(SQLSetConnectAttr(m_dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0)))
            return cliError(SQL_HANDLE_DBC, m_dbc, "SQLSetConnectAttr");
        m_connected = true;
        return 0;
    }
    int disconnect() override {
        if (!m_connected) return 0;
        // The CLI refuses to disconnect while a transaction is open, so uncommitted work is rolled
        // back first. Only the result of SQLDisconnect is reported.
        SQLEndTran(SQL_HANDLE_DBC, m_dbc, SQL_ROLLBACK);
        // Cleared before the disconnect, so a second call returns 0 whatever the first one met.
        m_connected = false;
        return ok(SQLDisconnect(m_dbc)) ? 0 : cliError(SQL_HANDLE_DBC, m_dbc, "SQLDisconnect");
    }
    // The XA calls of this wrapper only answer XA_OK: its data sources take
    // part in no distributed transaction.
    int xa_open(int, long) override { return 0; }
    int xa_close(int, long) override { return 0; }
    int xa_start(SQLQG_XID*, int, long) override { return 0; }
    int xa_end(SQLQG_XID*, int, long) override { return 0; }
    int xa_prepare(SQLQG_XID*, int, long) override { return 0; }
    int xa_commit(SQLQG_XID*, int, long) override { return 0; }
    int xa_rollback(SQLQG_XID*, int, long) override { return 0; }
    int xa_forget(SQLQG_XID*, int, long) override { return 0; }
    int xa_recover(SQLQG_XID*, long, int, long) override { return 0; }
    int report_xa_error(int, const char*, int) override { return 0; }
    int create_remote_query(Runtime_Operation* op, Remote_Query** out) override {
        return made<TestQuery>(op, out, "NULL Query");
    }
    int create_remote_passthru(Runtime_Operation* op, Remote_Passthru** out) override {
        return made<TestPassthru>(op, out, "NULL Passthru");
    }
    int create_remote_iud(Runtime_Operation* op, Remote_IUD** out) override {
        return made<TestIUD>(op, out, "Null remote IUD");
    }
    int create_remote_svpt(Runtime_Operation* op, Remote_SVPT** out) override {
        return made<TestSVPT>(op, out, "Null remote savepoint");
    }
    int create_remote_lock(Runtime_Operation* op, Remote_Lock** out) override {
        return made<TestLock>(op, out, "NULL Lock");
    }
    int commit() override { return end(SQL_COMMIT); }
    int rollback() override { return end(SQL_ROLLBACK); }
    SQLHDBC dbc() const { return m_dbc; }

private:
    // Shared factory of the five operation kinds. `out` is written only on success; an object
    // whose constructor reported an error is deleted and its code returned. The token names the
    // missing object when the allocation gives null without a code.
    template <class Operation, class Base>
    int made(Runtime_Operation* op, Base** out, const char* nullToken) {
        int rc = 0;
        auto* operation = new (&rc) Operation(this, op, m_dbc, &rc);
        if (operation == nullptr) return rc != 0 ? rc : sqlqgError("sqlqg_test_connection", -1822, 1, -1, nullToken);
        if (rc != 0) {
            delete operation;
            return rc;
        }
        *out = operation;
        return 0;
    }
    int end(SQLSMALLINT how) {
        const SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, m_dbc, how);
        // SQL_NO_DATA counts as success when a transaction ends.
        return ok(rc) || rc == SQL_NO_DATA ? 0 : cliError(SQL_HANDLE_DBC, m_dbc, how == SQL_COMMIT ? "commit" : "rollback");
    }
    TestServer* m_server;
    SQLHDBC m_dbc = SQL_NULL_HDBC;
    bool m_connected = false;
};

// Follows the pattern of made(): null means the allocation failed, a nonzero `rc` means the
// constructor did, and `out` is set only for a usable connection. connect() is not called here.
int TestServer::create_my_connection(FencedRemote_User* user, Remote_Connection** out) {
    int rc = 0;
    auto* connection = new (&rc) TestConnection(this, user, &rc);
    if (connection == nullptr) return rc != 0 ? rc : sqlqgError("create_my_connection", -901, 1, -1, "null connection");
    if (rc != 0) {
        delete connection;
        return rc;
    }
    *out = connection;
    return 0;
}

// A nickname over a table of the data source: registration reads its
// columns through a query of the table itself; the remote table requests
// run their DDL with quoted names.
class TestNickname : public FencedRelational_Nickname {
public:
    TestNickname(const char* schema, const char* table, FencedRelational_Server* server, int* rc)
        : FencedRelational_Nickname(schema, table, server, rc) {}
    int verify_my_register_nickname_info(Nickname_Info*, Nickname_Info** delta) override {
        // The null test has to come first, since strlen needs a string. A name longer than
        // SQLQG_MAX_NAME is rejected before any connection is made.
        if (get_remote_table() == nullptr || std::strlen(get_remote_table()) > SQLQG_MAX_NAME)
            return sqlqgError("sqlqg_test_nickname", -1822, 1, 26, "Invalid remote table name");
        // A delta object supplied by the caller is filled in place; one is created only when there
        // is none.
        if (*delta == nullptr) {
            int rc = 0;
            *delta = new (&rc) Nickname_Info(&rc);
            if (*delta == nullptr) return sqlqgError("sqlqg_test_nickname", -1822, 1, 30, "Can't build delta info object");
        }
        Remote_Connection* connection = nullptr;
        // Connects before the columns are read, because get_remote_column_info() only looks the
        // connection up. The pointer itself is not needed here.
        if (int rc = sqlqgConnect(get_server()->get_name(), &connection); rc != 0) return rc;
        if (int rc = get_remote_table_info(*delta); rc != 0) return rc;
        return get_remote_column_info(*delta);
    }
    // Builds the whole statement first and runs it last, so a bad column leaves the data source
    // untouched. For table T with ID and NAME it yields CREATE TABLE "T" ( "ID" INTEGER, "NAME"
    // VARCHAR(20) ), provided the INTEGER mapping carries no length.
    int verify_my_create_remote_table(Nickname_Info* info, Nickname_Info**) override {
        std::string text = "CREATE TABLE " + quoted(get_remote_table()) + " (";
        const char* separator = " ";
        for (Column_Info* c = info->get_first_column(); c; c = c->get_next_column()) {
            if (!c->column_name.is_set || !c->type_name.is_set) return SQLQG_NOT_PRESENT;
            const Local_Type* remote = nullptr;
            // An unset length is passed as absent instead of as a real 0. The scale is always
            // passed as absent.
            if (int rc = get_server()->get_local_type(nullptr, c->type_name.value, c->length.value, !c->length.is_set, 0, 1,
                                                      'N', 1, SQLQG_TO_REMOTE, &remote);
                rc != 0)
                return rc;
            // The lookup returns 0 for an unmapped type too, so the pointer must be tested
            // separately; the error names the column and its type.
            if (remote == nullptr)
                return sqlqgError("sqlqg_test_nickname", -3324, 2, -1, c->column_name.value, -1, c->type_name.value);
            text += separator + quoted(c->column_name.value) + " " + remote->type_name;
            if (!remote->no_length) text += "(" + std::to_string(remote->length) + ")";
            separator = ", ";
        }
        return run(text + " )");
    }
    int verify_my_drop_remote_table(const char*, const char* table) override { return run("DROP TABLE " + quoted(table)); }
    int verify_my_alter_remote_table(Nickname_Info*, Nickname_Info**) override {
        return sqlqgError(kRoutine, -901, 1, -1, "no alter");
    }
    int get_remote_table_info(Nickname_Info* info) override {
        info->cardinality.set(-1);
        return 0;
    }
    // The columns of the table as the data source describes a query of it.
    int get_remote_column_info(Nickname_Info* info) override {
        Remote_Connection* connection = nullptr;
        if (int rc = get_server()->find_connection(&connection); rc != 0) return rc;
        SQLHDBC dbc = static_cast<TestConnection*>(connection)->dbc();
        SQLHSTMT statement = SQL_NULL_HSTMT;
        if (!ok(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &statement))) return cliError(SQL_HANDLE_DBC, dbc, "SQLAllocHandle");
        // The query is prepared and described but never executed, and its condition is false for
        // every row, so no data is read.
        std::string text = "SELECT * FROM " + quoted(get_remote_table()) + " WHERE 1 = 0";
        // Errors are collected in `result` from here on instead of returned, so that each path
        // reaches the SQLFreeHandle below.
        int result = ok(SQLPrepare(statement, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS))
                         ? 0
                         : cliError(SQL_HANDLE_STMT, statement, "SQLPrepare");
        SQLSMALLINT count = 0;
        if (result == 0 && !ok(SQLNumResultCols(statement, &count)))
            result = cliError(SQL_HANDLE_STMT, statement, "SQLNumResultCols");
        // Stops at the first column that fails and keeps that column's error.
        for (SQLSMALLINT i = 1; result == 0 && i <= count; ++i) result = addColumn(info, statement, i);
        SQLFreeHandle(SQL_HANDLE_STMT, statement);
        return result;
    }
    int get_remote_index_info(Nickname_Info*) override { return 0; }
    int get_remote_view_info(Nickname_Info*) override { return 0; }

private:
    static std::string quoted(const char* name) {
        std::string out = "\"";
        // A null name is treated as empty and embedded quotes are doubled, so A"B becomes "A""B".
        for (const char* c = name ? name : ""; *c; ++c) out += *c == '"' ? std::string("\"\"") : std::string(1, *c);
        return out + "\"";
    }
    int addColumn(Nickname_Info* info, SQLHSTMT statement, SQLSMALLINT i) {
        SQLCHAR name[SQLQG_MAX_NAME + 1] = {};
        SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        if (!ok(SQLDescribeCol(statement, i, name, sizeof name, &nameLength, &type, &size, &digits, &nullable)))
            return cliError(SQL_HANDLE_STMT, statement, "SQLDescribeCol");
        int rc = 0;
        auto* column = new (&rc) Column_Info(&rc);
        if (column == nullptr) return sqlqgError("sqlqg_test_nickname", -1822, 1, -1, "null column");
        const char* text = reinterpret_cast<char*>(name);
        column->copy_set_valid_and_terminate(text, static_cast<int>(std::strlen(text)), column->column_name);
        // CLI column 1 is stored as number 0.
        column->column_number.set(static_cast<int16_t>(i - 1));
        // Only a definite SQL_NO_NULLS gives 'N'; unknown nullability is recorded as 'Y'.
        column->nullable.set(nullable == SQL_NO_NULLS ? 'N' : 'Y');
        const std::string id = std::to_string(type);
        // The remote name and the numeric CLI type are kept as column options, the type as decimal
        // text: SQL_INTEGER is stored as "4". 18 and 21 are the lengths of the option names.
        column->add_option("REMOTE_COLUMN_NAME", 18, text, static_cast<int>(std::strlen(text)), 0, "");
        column->add_option("REMOTE_COLUMN_TYPE_ID", 21, id.c_str(), static_cast<int>(id.size()), 0, "");
        return info->insert_column(column);
    }
    // Runs one DDL statement on the server's connection. As connect() turns autocommit off, the
    // change stays in the open transaction until the connection commits.
    int run(const std::string& text) {
        Remote_Connection* connection = nullptr;
        if (int rc = sqlqgConnect(get_server()->get_name(), &connection); rc != 0) return rc;
        SQLHDBC dbc = static_cast<TestConnection*>(connection)->dbc();
        SQLHSTMT statement = SQL_NULL_HSTMT;
        if (!ok(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &statement))) return cliError(SQL_HANDLE_DBC, dbc, "SQLAllocHandle");
        // The CLI takes a pointer to non-const text, so the call gets its own copy and the
        // caller's string stays const.
        std::string copy = text;
        const int rc = ok(SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(copy.data()), SQL_NTS))
                           ? 0
                           : cliError(SQL_HANDLE_STMT, statement, "SQLExecDirect");
        SQLFreeHandle(SQL_HANDLE_STMT, statement);
        return rc;
    }
};

// The object may come back together with a nonzero `rc` from its constructor, so callers must
// check `rc` as well as the pointer.
FencedRelational_Nickname* TestServer::create_nickname(const char* schema, const char* table, int* rc) {
    auto* nickname = new (rc) TestNickname(schema, table, this, rc);
    if (nickname == nullptr && *rc == 0) *rc = sqlqgError("create_nickname", -901, 1, -1, "null nickname");
    return nickname;
}

}  // namespace

// The wrapper for the engine: NULL when the engine is of another release.
extern "C" KVT_EXPORT FencedRelational_Wrapper* FencedWrapper_Hook() {
    // Checked before any wrapper object is built, since the classes here are compiled against the
    // headers of one release.
    if (Wrapper_Utilities::get_kvt_release() != SQLQG_KVT_RELEASE) {
        Wrapper_Utilities::report_error("sqlvxuvr", -901, 1, -1, "KVT release is different than wrapper release");
        return nullptr;
    }
    int rc = 0;
    auto* wrapper = new (&rc) TestWrapper(&rc);
    if (wrapper == nullptr) {
        // Raised only when the allocator left no code of its own. Null is the only failure signal
        // this function returns; the details are in the recorded error.
        if (rc == 0) sqlqgError(kRoutine, -1822, 1, -1, "Null wrapper created");
        return nullptr;
    }
    if (rc != 0) {
        // The destructor frees the CLI environment if the constructor got as far as allocating it.
        delete wrapper;
        return nullptr;
    }
    return wrapper;
}
