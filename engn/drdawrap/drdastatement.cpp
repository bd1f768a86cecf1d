// DRDA_Statement: one CLI statement of a remote operation, its saved text
// and the state that decides whether it must be prepared again.
#include <cstdio>
#include <cstring>

#include "drdatrace.h"
#include "drdawrap.h"
#include "sqlomem.h"
#include "sqlqg.h"

using namespace drda;

namespace {

constexpr const char* kOperation = "sqlqg_drda_operation";
constexpr int kCursorNameSize = 128;
// The fixed words with their spaces take 18 characters: 18 + 128 + 1 = 147.
constexpr int kCurrentOfSize = 147;  // " WHERE CURRENT OF " and the name, terminated

int raise(const char* routine, const char* text) { return sqlqgError(routine, -901, 1, -1, text); }

}  // namespace

// *rc is written on failure alone, so the caller must set it to 0 beforehand. Nothing is thrown:
// after a failure the object exists half built, and its destructor still has to run to give back
// what construct had obtained.
DRDA_Statement::DRDA_Statement(Remote_Operation* op, int* rc) : operation(op) {
    Trace trace(kFnStatementCreate);
    int code = 0;
    if (!op)
        code = raise(kOperation, "NULL Operation");
    else
        code = construct(op->get_SQL_statement(), static_cast<sqlqg_drda_connection*>(op->get_connection()));
    if (code != 0 && rc) *rc = code;
    trace.result(code);
}

// The form for a text that has no remote operation behind it. The methods that read the text from
// the operation fall back to saved_text or raise an error.
DRDA_Statement::DRDA_Statement(const char* text, sqlqg_drda_connection* owner, int* rc) {
    Trace trace(kFnStatementCreate);
    const int code = text ? construct(text, owner) : raise(kOperation, "NULL SQL Statement");
    if (code != 0 && rc) *rc = code;
    trace.result(code);
}

// Takes things in an order the destructor can undo from any point: first the text copy, then the
// place in the connection's list, then the CLI handle. A return in between leaves the later ones
// untaken.
int DRDA_Statement::construct(const char* text, sqlqg_drda_connection* owner) {
    if (Wrapper_Utilities::get_app_cb_status() & SQLQG_APP_CURSOR_HOLD) cursor_hold = 1;
    const size_t length = std::strlen(text);
    void* block = nullptr;
    // One byte more than the length, for the terminator; saved_length below leaves it out.
    if (sqlogmblk(nullptr, length + 1, 0, &block) != 0) return raise("sqlqgdra", "GBLK fail for SQL stmt");
    saved_text = static_cast<char*>(block);
    std::memcpy(saved_text, text, length + 1);
    saved_length = static_cast<uint32_t>(length);

    if (!owner) return raise(kOperation, "NULL Connection");
    connection = owner;
    // Pushed at the head of the connection's list, linked through the statements themselves. The
    // connection must therefore outlive the statement, whose destructor walks that list.
    next = owner->statement_list;
    owner->statement_list = this;
    sqlqg_drda_server* server = owner->drda_server();
    if (!server) return raise(kOperation, "NULL Server");

    // The statement handle doesn't exist yet if this fails, so the diagnostics are read from the
    // connection handle.
    if (int rc = cliOutcome(SQLAllocHandle(SQL_HANDLE_STMT, owner->connection_handle, &statement_handle),
                            [&] { return report_cli_error(SQL_HANDLE_DBC, owner->connection_handle, "SQLAllocHandle"); });
        rc != 0)
        return rc;
    Catalog_Option* option = nullptr;
    const int found = server->get_options()->get_option("KVT_TWO_PHASE_COMMIT", 20, &option);
    // A missing option is no error and means one-phase. A value counts as yes by its first
    // character, a capital Y; "y" gives 0.
    if (found != 0 && found != SQLQG_NOT_PRESENT) return raise(kOperation, "Can not get TWO-PHASE-COMMIT");
    two_phase = found == 0 && option && option->get_value()[0] == 'Y' ? 1 : 0;
    server_kind = server->server_kind;
    return 0;
}

// Undoes construct, including one that stopped halfway, which is why each member is tested first.
DRDA_Statement::~DRDA_Statement() {
    Trace trace(kFnStatementDestroy);
    if (connection) {
        // Walks the links rather than the statements, so removing the head needs no case of its
        // own.
        for (DRDA_Statement** link = &connection->statement_list; *link; link = &(*link)->next) {
            if (*link == this) {
                *link = next;
                break;
            }
        }
    }
    if (saved_text) sqlofmblkEx(saved_text);
    saved_text = nullptr;
    // The handle is dropped before the data buffers are freed, since parameters and columns bound
    // to it point into them. A failed drop is reported, but the handle is forgotten all the same
    // because a destructor has no result to return.
    if (statement_handle != SQL_NULL_HSTMT && SQLFreeStmt(statement_handle, SQL_DROP) != SQL_SUCCESS)
        report_cli_error(SQL_HANDLE_STMT, statement_handle, "SQLFreeStmt");
    statement_handle = SQL_NULL_HSTMT;
    free_input_data_buffer();
    free_output_data_buffer();
}

// Gives an empty text when there is no connection or server, so errors can be reported from a
// half-built statement too.
const char* DRDA_Statement::server_name() const {
    sqlqg_drda_server* server = connection ? connection->drda_server() : nullptr;
    return server ? server->get_name() : "";
}

const char* DRDA_Statement::database_name() const {
    sqlqg_drda_server* server = connection ? connection->drda_server() : nullptr;
    return server ? server->remote_database_name : "";
}

// Once execute() has run, execution_kind is 1 and later errors of this statement are reported in
// the executed mode.
int DRDA_Statement::report_cli_error(int16_t kind, SQLHANDLE handle, const char* label) {
    DrdaErrorRecord record;
    return sqlgnerr(kind, handle, label, 0, 0, &record, execution_kind == 1 ? kModeExecuted : kModeDefault,
                    server_name(), database_name(), 1);
}

// The report is handed over as a callable, so the diagnostics are read only if cliOutcome asks for
// them.
int DRDA_Statement::checked(SQLRETURN cli, const char* label) {
    return cliOutcome(cli, [&] { return report_cli_error(SQL_HANDLE_STMT, statement_handle, label); });
}

// Fills the record for callers that must look at the native error before deciding what to do. The
// result is 0 whatever sqlgnerr returns; the answer is in the record.
int DRDA_Statement::get_cli_error_info(DrdaErrorRecord* record, const char* label) {
    sqlgnerr(SQL_HANDLE_STMT, statement_handle, label, 0, 0, record, kModeDefault, server_name(), database_name(), 0);
    return 0;
}

// Prepares a query and binds its two sides. The order matters: the saved text is restored,
// literals are written into it, and only then does the CLI get it; the output columns are bound
// last.
int DRDA_Statement::prepare() {
    Trace trace(kFnPrepare);
    Runtime_Operation* runtime = VX_Wrapper_Utilities::get_runtime_op(operation);
    // Without query information the statement is prepared again. With it, the flag decides, though
    // a statement not yet executed is prepared in either case.
    bool again = true;
    if (const sqlri_rqinfo* info = VX_Wrapper_Utilities::get_runtime_query_info(runtime))
        again = (info->flags & SQLRI_QUERY_PREPARE_AGAIN) != 0;
    if (int rc = checked(SQLSetStmtOption(statement_handle, KVTCLI_STMT_CURSOR_HOLD, cursor_hold ? 1 : 0), "prepare");
        rc != 0)
        return trace.result(rc);
    // The text returns to the one saved at construction, undoing earlier
    // literal substitutions.
    if (operation)
        if (int rc = operation->copy_SQL_statement(saved_text); rc != 0) return trace.result(rc);
    if (!runtime) return trace.result(raise("sqlqg", "Trying to prep a statement not associated with a query"));
    if (int rc = prepare_inputs(); rc != 0) return trace.result(rc);
    if (executed == 0 || again)
        if (int rc = do_prep(operation->get_SQL_statement()); rc != 0) return trace.result(rc);
    sqlri_rcollist* outputs = nullptr;
    if (int rc = list_of(false, &outputs); rc != 0) return trace.result(rc);
    if (outputs) {
        if (int rc = allocate_data_buffer(); rc != 0) return trace.result(rc);
        if (int rc = bind_output_data(); rc != 0) return trace.result(rc);
    }
    return trace.result(0);
}

// The input values before a preparation: the area, the literals written
// into the text, the parameters bound for the others.
int DRDA_Statement::prepare_inputs() {
    sqlri_rcollist* inputs = nullptr;
    if (int rc = list_of(true, &inputs); rc != 0 || !inputs) return rc;
    // The area is allocated once and kept for later preparations.
    if (!input_area)
        if (int rc = allocate_input_data_buffer(); rc != 0) return rc;
    // Literals go in before the markers are bound, because binding covers just the inputs that did
    // not become literals.
    if (int rc = substitute_input_literals(inputs); rc != 0) return rc;
    return bind_input_markers(inputs);
}

// Prepares the text and, the first time, learns whether it yields columns. result_columns_state is
// -1 while unknown, then 0 or 1, and later preparations skip the question.
int DRDA_Statement::do_prep(const char* text) {
    Trace trace(kFnDoPrep);
    int result = checked(SQLPrepare(statement_handle, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)),
                                    static_cast<SQLINTEGER>(std::strlen(text))),
                         "do_prep");
    if (result == 0 && result_columns_state == -1) {
        SQLSMALLINT count = 0;
        // A CLI driver may defer the preparation until something is asked about the statement, so
        // a fault in the text can first show up here rather than at SQLPrepare.
        const SQLRETURN cli = SQLNumResultCols(statement_handle, &count);
        bool counted = cli == SQL_SUCCESS;
        if (!counted) {
            DrdaErrorRecord record;
            get_cli_error_info(&record, "do_prep");
            // The server's probe names a table that need not exist.
            if (record.native_error == -204 && connection->drda_server()->in_server_test == 1) {
                // The missing table counts as a statement without columns: the recorded error is
                // cleared and the state becomes 0.
                sqlqgErrorreset();
                counted = true;
                count = 0;
            } else {
                const int rc = report_cli_error(SQL_HANDLE_STMT, statement_handle, "do_prep");
                // A mere warning is reported, then cleared, and the count is used. Any other
                // outcome becomes the result and leaves the state at -1, so the next preparation
                // asks again.
                if (cli == SQL_SUCCESS_WITH_INFO) {
                    sqlqgErrorreset();
                    counted = true;
                } else {
                    result = rc;
                }
            }
        }
        if (counted) {
            result_columns_state = count > 0 ? 1 : 0;
            result_column_count = count > 0 ? count : 0;
        }
    }
    if (result != 0) {
        DrdaErrorRecord record;
        get_cli_error_info(&record, "do_prep");
        // These two native errors also set package_bind_needed; the failure itself is still
        // returned.
        if (record.native_error == -805 || record.native_error == -818) package_bind_needed = 'Y';
    }
    return trace.result(result);
}

int DRDA_Statement::open() {
    Trace trace(kFnOpen);
    Runtime_Operation* runtime = VX_Wrapper_Utilities::get_runtime_op(operation);
    if (!runtime) return trace.result(raise("sqlqg", "Trying to perform a open not associated with a query"));
    sqlri_rcollist* inputs = nullptr;
    if (int rc = list_of(true, &inputs); rc != 0) return trace.result(rc);
    // The values must be in the bound buffers before SQLExecute, which reads them from there.
    if (inputs)
        if (int rc = process_input_data(); rc != 0) return trace.result(rc);
    if (int rc = checked(SQLExecute(statement_handle), "open"); rc != 0) return trace.result(rc);
    // Set after success alone: close_cursor and transaction_ended act on a statement only while
    // this is 1.
    executed = 1;
    return trace.result(0);
}

// For statements that open no cursor: executed is left as it was, so close_cursor has nothing to
// do on their account.
int DRDA_Statement::execute() {
    Trace trace(kFnExecute);
    execution_kind = 1;
    const SQLRETURN cli = SQLExecute(statement_handle);
    // The CLI answers so when an update or delete touches no row. It becomes 100, which callers
    // must tell apart from both 0 and an error.
    if (cli == SQL_NO_DATA) return trace.result(100);
    return trace.result(checked(cli, "SQLExecute"));
}

int DRDA_Statement::execute_with_input() {
    sqlri_rcollist* inputs = nullptr;
    if (int rc = list_of(true, &inputs); rc != 0) return rc;
    if (inputs)
        if (int rc = process_input_data(); rc != 0) return rc;
    return execute();
}

int DRDA_Statement::execute_direct() {
    Trace trace(kFnExecuteDirect);
    // The operation's text may already differ from the saved one, so it goes first; saved_text
    // serves statements built from a text.
    const char* text = operation ? operation->get_SQL_statement() : saved_text;
    return trace.result(checked(SQLExecDirect(statement_handle, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)),
                                              static_cast<SQLINTEGER>(std::strlen(text))),
                                "SQLExecDirect"));
}

// Prepares an insert, update or delete. A change positioned on a query's cursor gets that cursor's
// name appended; other changes keep their text. Restoring the saved text first keeps a repeated
// call from appending a second clause.
int DRDA_Statement::iud_prep() {
    Trace trace(kFnIudPrep);
    if (operation)
        if (int rc = operation->copy_SQL_statement(saved_text); rc != 0) return trace.result(rc);
    // The cast gives null for a null operation as well, so the plain path needs no separate test.
    auto* change = dynamic_cast<Remote_IUD*>(operation);
    if (auto* query = change ? dynamic_cast<DRDA_Query*>(change->positioned_query) : nullptr) {
        char name[kCursorNameSize] = {};
        SQLSMALLINT length = 0;
        const SQLHSTMT cursor = query->statement.statement_handle;
        const SQLRETURN cli = SQLGetCursorName(cursor, reinterpret_cast<SQLCHAR*>(name), sizeof name, &length);
        if (cli != SQL_SUCCESS && cli != SQL_SUCCESS_WITH_INFO)
            return trace.result(report_cli_error(SQL_HANDLE_STMT, cursor, "DRDA_Statement::iud_prep"));
        // A cut name would change the row of another cursor.
        char clause[kCurrentOfSize];
        // A cursor named C1 gives 18 + 2 = 20 characters. The longest name accepted has 127, as
        // the buffer also holds its terminator; a longer one shows in the warning result or in the
        // full length the CLI returns.
        const int written = std::snprintf(clause, sizeof clause, " WHERE CURRENT OF %s", name);
        if (cli == SQL_SUCCESS_WITH_INFO || length >= kCursorNameSize || written >= kCurrentOfSize)
            return trace.result(raise(kOperation, "cursor name too long"));
        if (int rc = operation->append_SQL_statement(clause); rc != 0) return trace.result(rc);
    }
    if (int rc = prepare_inputs(); rc != 0) return trace.result(rc);
    return trace.result(do_prep(operation ? operation->get_SQL_statement() : saved_text));
}

// Closes the cursor but leaves executed at 1, so prepare may skip a new preparation. The only
// failure passed on is a lost connection.
int DRDA_Statement::close_cursor() {
    Trace trace(kFnCloseCursor);
    if (executed != 1) return trace.result(0);
    int result = 0;
    // Read before closing, so that an error recorded earlier isn't wiped along with the ignored
    // one.
    const bool recordedBefore = sqlqgErrortest() != 0;
    if (SQLCloseCursor(statement_handle) != SQL_SUCCESS) {
        DrdaErrorRecord record;
        get_cli_error_info(&record, "close_cursor");
        if (is_connection_lost(&record))
            result = kConnectionLost;
        else if (!recordedBefore)
            sqlqgErrorreset();  // ignored: it must not stand for the next statement's error
    }
    // The position is reset even when closing failed, so that rows of the old result aren't taken
    // for those of the next.
    rows_fetched = 0;
    if (output_area) output_header()->current = 0;
    return trace.result(result);
}

void DRDA_Statement::transaction_ended() {
    // A cursor without hold ends with its transaction. Clearing the mark makes prepare send the
    // text again and keeps close_cursor from closing a cursor that is gone.
    if (executed == 1 && cursor_hold == 0) executed = 0;
}

// Applies this statement's setting to the whole connection, hence the errors go through the
// connection's own check.
int DRDA_Statement::set_two_phase_commit_flag() {
    Trace trace(kFnTwoPhase);
    if (two_phase != 0 && two_phase != 1) {
        const char flag = static_cast<char>(two_phase);
        sqlt_logerr_str(kLogComponent, kFnTwoPhase, 1, "DRDA_Statement::set_two_phase_commit_flag - unknown type",
                        &flag, 1, SQLT_LEVEL_ERROR);
        return trace.result(raise("set_two_phase", "unknown 2PC flag"));
    }
    const SQLULEN value = two_phase == 0 ? KVTCLI_TWO_PHASE_OFF : KVTCLI_TWO_PHASE_ON;
    return trace.result(connection->checked(
        SQLSetConnectOption(connection->connection_handle, KVTCLI_CONNECT_TWO_PHASE, value), "SQLSetConnectOption"));
}
