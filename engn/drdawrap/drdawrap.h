// The DRDA wrapper's classes: the wrapper (the CLI environment), the server
// (its options, its kind, the test of its definition, the factories of its
// users, nicknames and connections), the user (the accounting string), the
// connection (connect string, folding, isolation, commit and rollback, the
// operation factories, XA), and the statement with its query and lock
// operations. The federated framework (libkvtqgstp.so) drives them through
// the virtual operations of its base classes, in their slot orders.
#pragma once

#include <cstdint>

#include "drdaareas.h"
#include "drdaerror.h"
#include "kvtsqlcli.h"
#include "sqlqgstp.h"

class sqlqg_drda_connection;
class sqlqg_drda_server;
struct xid_t;  // the XA switch's XID (kvtxa.h)

// The wrapper's release; the engine's must be the same.
inline constexpr int32_t DRDA_WRAPPER_RELEASE = 8010500;
// The largest remote database name and accounting string, in characters.
inline constexpr int DRDA_MAX_DBNAME = 2048;
inline constexpr int DRDA_MAX_ACCOUNTING = 2048;

extern "C" FencedRelational_Wrapper* FencedWrapper_Hook();

class sqlqg_drda_wrapper : public FencedRelational_Wrapper {
public:
    explicit sqlqg_drda_wrapper(int* rc);
    ~sqlqg_drda_wrapper() override;
    int is_relational() override { return 1; }
    int is_fenced() override { return 1; }
    int initialize_my_wrapper(Wrapper_Info* info) override;
    FencedRelational_Server* create_server(const char* name, int* rc) override;

    SQLHENV environment_handle = SQL_NULL_HENV;
};

// Product families of get_server_family.
enum DrdaFamily : int { kFamilyMainframe = 0, kFamilyWorkstation = 1, kFamilyMerwo = 2, kFamilyMidrange = 3 };

class sqlqg_drda_server : public FencedRelational_Server {
public:
    sqlqg_drda_server(const char* name, FencedRelational_Wrapper* wrapper, int* rc);
    int Drda_Server_Init(Server_Info* info) override;
    ~sqlqg_drda_server() override;
    FencedRemote_User* create_remote_user(const char* name, int* rc) override;
    FencedRelational_Nickname* create_nickname(const char* schema, const char* name, int* rc) override;
    int create_my_connection(FencedRemote_User* user, Remote_Connection** connection) override;

    // The kind of a server by its version and type texts, 0 when none applies.
    static int get_server_kind(const char* version, const char* type);
    // 0 and the family of the type text, or -1 (family unchanged).
    static int get_server_family(const char* type, int* family);
    sqlqg_drda_wrapper* drda_wrapper() const { return static_cast<sqlqg_drda_wrapper*>(get_wrapper()); }

    char remote_database_name[DRDA_MAX_DBNAME + 1];  // DBNAME, filled by Drda_Server_Init
    int32_t in_server_test = 0;
    int32_t server_kind = 0;
    int32_t password_flag = 0;

private:
    int test_definition(char* authid, char* password);
};

class sqlqg_drda_user : public FencedRelational_User {
public:
    sqlqg_drda_user(const char* name, FencedRelational_Server* server, int* rc);
    int initialize_my_user(User_Info* info) override;

    char accounting_string[DRDA_MAX_ACCOUNTING + 1] = {};
};

class DRDA_Statement;

class sqlqg_drda_connection : public Remote_Connection {
public:
    // With the user mapping of `user`.
    sqlqg_drda_connection(sqlqg_drda_server* server, FencedRemote_User* user, int* rc);
    // Without one, for the server's definition test: the texts are borrowed.
    sqlqg_drda_connection(sqlqg_drda_server* server, char* authid, char* password, int* rc);
    int connect() override;
    int disconnect() override;
    int xa_open(int rmid, long flags) override;
    int xa_close(int rmid, long flags) override;
    int xa_start(SQLQG_XID* xid, int rmid, long flags) override;
    int xa_end(SQLQG_XID* xid, int rmid, long flags) override;
    int xa_prepare(SQLQG_XID* xid, int rmid, long flags) override;
    int xa_commit(SQLQG_XID* xid, int rmid, long flags) override;
    int xa_rollback(SQLQG_XID* xid, int rmid, long flags) override;
    int xa_forget(SQLQG_XID* xid, int rmid, long flags) override;
    int xa_recover(SQLQG_XID* xids, long count, int rmid, long flags) override;
    int report_xa_error(int rmid, const char* function, int code) override;
    int create_remote_query(Runtime_Operation* op, Remote_Query** query) override;
    int create_remote_passthru(Runtime_Operation* op, Remote_Passthru** passthru) override;
    int create_remote_iud(Runtime_Operation* op, Remote_IUD** iud) override;
    int create_remote_svpt(Runtime_Operation* op, Remote_SVPT** svpt) override;
    int create_remote_lock(Runtime_Operation* op, Remote_Lock** lock) override;
    ~sqlqg_drda_connection() override;
    int commit() override;
    int rollback() override;

    // The authorization id, password and accounting string that connect and
    // xa_open use (folded in place; never null). 0.
    int get_connect_values(char** authid, char** password, char** accounting);
    // Folds `text` in place by the fold character ('U', 'L', 'N' or 0). 0.
    int fold_text(char fold, char* text);
    // transaction_ended on every statement of the list. 0.
    int statements_transaction_ended();
    // The mapping (mode 1, logging on) of a failed CLI call.
    int report_cli_error(int16_t kind, SQLHANDLE handle, const char* label);
    // cliOutcome of a call on the connection's CLI handle.
    int checked(SQLRETURN cli, const char* label);
    sqlqg_drda_server* drda_server() const { return static_cast<sqlqg_drda_server*>(get_server()); }

    SQLHDBC connection_handle = SQL_NULL_HDBC;
    DRDA_Statement* statement_list = nullptr;
    char* remote_authid = nullptr;    // borrowed; only without a user mapping
    char* remote_password = nullptr;  // borrowed; only without a user mapping

private:
    void construct(int* rc);
    int end_transaction(SQLSMALLINT completion, const char* label);
    int end_branch(int (*entry)(xid_t*, int, long), const char* name, SQLQG_XID* xid, int rmid, long flags);
    int set_attributes(const char* accounting);
};

// One CLI statement of a remote operation, with its buffers and its
// preparation state; embedded by value in its operation object.
class DRDA_Statement {
public:
    DRDA_Statement(Remote_Operation* operation, int* rc);
    DRDA_Statement(const char* text, sqlqg_drda_connection* connection, int* rc);
    ~DRDA_Statement();
    DRDA_Statement(const DRDA_Statement&) = delete;
    DRDA_Statement& operator=(const DRDA_Statement&) = delete;

    int prepare();
    int do_prep(const char* text);
    int open();
    int execute();
    int execute_with_input();
    int execute_direct();
    int iud_prep();
    int close_cursor();
    void transaction_ended();
    int set_two_phase_commit_flag();
    int report_cli_error(int16_t kind, SQLHANDLE handle, const char* label);
    int get_cli_error_info(drda::DrdaErrorRecord* record, const char* label);
    // cliOutcome of a call on the statement's CLI handle.
    int checked(SQLRETURN cli, const char* label);

    // Input values (drdainput.cpp).
    int allocate_input_data_buffer();
    void free_input_data_buffer();
    int substitute_input_literals(sqlri_rcollist* list);
    int bind_input_markers(sqlri_rcollist* list);
    int bind_input_data(const sqlri_rcol* column, int n, int16_t parameter);
    int process_input_data();
    int prepare_passthru();
    // Output rows (drdaoutput.cpp) and LOB pieces (drdalob.cpp).
    int allocate_data_buffer();
    int bind_output_data();
    int block_fetch();
    int process_output_data();
    void free_output_data_buffer();
    int fetch_lob(int32_t* column, uint32_t length, int32_t* returned, int32_t* total, char* buffer);
    // The result description of a pass-through (drdadescribe.cpp).
    int describe(Runtime_Data_Desc_List* list);

    drda::AreaHeader* input_header() const { return static_cast<drda::AreaHeader*>(input_area); }
    drda::AreaHeader* output_header() const { return static_cast<drda::AreaHeader*>(output_area); }

    uint8_t two_phase = 0;
    int32_t executed = 0;
    SQLULEN rows_fetched = 0;  // written by the CLI (the rows-fetched attribute)
    DRDA_Statement* next = nullptr;
    int32_t execution_kind = 0;
    int32_t result_column_count = 0;
    int16_t result_columns_state = -1;
    SQLHSTMT statement_handle = SQL_NULL_HSTMT;
    uint32_t input_area_length = 0;
    void* input_area = nullptr;
    uint32_t output_area_length = 0;
    void* output_area = nullptr;
    Remote_Operation* operation = nullptr;
    char* saved_text = nullptr;
    uint32_t saved_length = 0;
    sqlqg_drda_connection* connection = nullptr;
    int32_t cursor_hold = 0;
    int32_t server_kind = 0;
    char package_bind_needed = 'N';
    drda::LobList* lob_list = nullptr;
    bool output_bound = false;  // the output area's columns are bound
    int32_t lob_status = 0;

private:
    int construct(const char* text, sqlqg_drda_connection* owner);
    // 0 and the operation's input or output list (null when it has none).
    int list_of(bool input, sqlri_rcollist** list) const;
    int prepare_inputs();
    int literal_limits(int* maxHex, int* maxChar) const;
    int process_input_value(const sqlri_rcol* column, drda::AreaEntry& entry, int* maxHex, int* maxChar);
    int convert_output_value(sqlri_rcol* column, const drda::AreaEntry& entry, int row, int index);
    const char* server_name() const;
    const char* database_name() const;
};

class DRDA_Query : public Remote_Query {
public:
    DRDA_Query(sqlqg_drda_connection* connection, Runtime_Operation* op, int* rc);
    ~DRDA_Query() override;
    int report_eof() override;
    int open_query() override;
    int reopen_query(int16_t flag) override;
    int fetch_row() override;
    int close_query(int32_t mode) override;
    int fetch_lob_piece(int32_t lob, char* buffer, int32_t size, int32_t* length, int32_t* more) override;
    int32_t get_lob_status() override { return statement.lob_status; }
    void reset_lob_status() override { statement.lob_status = 0; }

    // 0 new or closed, 1 prepared, 2 open, 3 end of data reported.
    uint8_t status = 0;
    DRDA_Statement statement;

private:
    int advance(bool prepare);
};

class DRDA_Passthru : public Remote_Passthru {
public:
    DRDA_Passthru(sqlqg_drda_connection* connection, Runtime_Operation* op, int* rc);
    ~DRDA_Passthru() override;
    int prepare_remote_passthru(Runtime_Data_Desc_List* list) override;
    int describe_passthru(Runtime_Data_Desc_List* list) override;
    int execute_passthru() override;
    int open_passthru() override;
    int fetch_passthru() override;
    int close_passthru() override;

    DRDA_Statement statement;
    int16_t cursor_open = 0;

private:
    sqlri_rpassthru* info() const;
};

class DRDA_IUD : public Remote_IUD {
public:
    DRDA_IUD(sqlqg_drda_connection* connection, Runtime_Operation* op, int* rc);
    ~DRDA_IUD() override;
    int insert_row(int32_t* rows) override;
    int update_row(int32_t* rows) override;
    int delete_row(int32_t* rows) override;
    int execute_iud(int32_t* rows);

    uint8_t prepared = 0;
    sqlqg_drda_connection* drda_connection = nullptr;
    DRDA_Statement statement;
};

class DRDA_SVPT : public Remote_SVPT {
public:
    DRDA_SVPT(sqlqg_drda_connection* connection, Runtime_Operation* op, int* rc);
    ~DRDA_SVPT() override;
    int set_savepoint() override;
    int release_savepoint() override;
    int rollback_to_savepoint() override;

    sqlqg_drda_connection* drda_connection = nullptr;

private:
    int run(const char* shape, size_t size);
};

class DRDA_Lock : public Remote_Lock {
public:
    DRDA_Lock(sqlqg_drda_connection* connection, Runtime_Operation* op, int* rc);
    ~DRDA_Lock() override;
    int prepare_lock() override { return statement.prepare(); }
    int execute_lock() override { return statement.execute(); }

    DRDA_Statement statement;
};

namespace drda {
// The descriptor of a described column: the engine's SQL type code, its
// length and whether it carries the connection's code page.
struct Described {
    int16_t kind;
    int32_t length;
    bool connectionCodepage;
};
// The descriptor of a CLI SQL type from a server of `serverKind`, or false
// for a type outside the table (long binary and the LOB types among them).
bool describedAs(SQLSMALLINT type, SQLULEN size, int serverKind, Described* d);
}  // namespace drda

// The package bind of the server's definition test: 0 when the remote
// server holds the CLI packages afterwards.
int bind_package(sqlqg_drda_connection* connection, DRDA_Statement* statement);
