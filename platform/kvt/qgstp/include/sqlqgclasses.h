// The base classes of a federated wrapper: every wrapper, server, user,
// nickname, connection and operation object of a wrapper derives from one
// of them. Their virtual operations are declared in the order of the
// wrappers' operation tables; the ones a wrapper supplies are pure, the
// framework's own do what their names say. Each constructor reports a
// failure only through its return-code slot.
#pragma once

#include <cstdint>

#include "sqlqgbase.h"
#include "sqlqgcatalog.h"
#include "sqlqgruntime.h"

class FencedRelational_Server;
class FencedRemote_User;
class Remote_Connection;
class Remote_Query;
class Remote_Lock;
class Remote_Passthru;
class Remote_IUD;
class Remote_SVPT;
class FencedRelational_Nickname;

// The X/Open transaction identifier, 140 bytes.
struct SQLQG_XID {
    int32_t formatID;
    int32_t gtrid_length;
    int32_t bqual_length;
    char data[128];
};

class KVT_EXPORT FencedRelational_Wrapper : public Sqlqg_Base_Class {
public:
    FencedRelational_Wrapper(int* rc, char kind, int reserved);
    virtual ~FencedRelational_Wrapper();
    // Keeps the wrapper's options, then initialize_my_wrapper.
    virtual int initialize_wrapper(Wrapper_Info* info);
    virtual int is_relational() { return 1; }
    virtual int is_fenced() { return 1; }
    virtual int initialize_my_wrapper(Wrapper_Info* info) = 0;
    virtual FencedRelational_Server* create_server(const char* name, int* rc) = 0;

    char get_kind() const { return m_kind; }
    Catalog_Info* get_options() { return &m_options; }

private:
    char m_kind;
    Catalog_Info m_options;
};

// A server's framework part: name, options, wrapper, type and version, and
// the connections of the agents (threads) that use it.
class KVT_EXPORT FencedServer : public Sqlqg_Base_Class {
public:
    virtual const char* get_type();
    virtual const char* get_version();
    // Takes the definition's type, version (at most 18 characters each) and
    // options, then the wrapper's own initialization.
    virtual int initialize_server(Server_Info* info);
    // Forgets the user mapping of `authid` (its user object is deleted).
    virtual int drop_remote_user(const char* authid);

    const char* get_name() const { return m_name; }
    Catalog_Info* get_options() { return &m_options; }
    FencedRelational_Wrapper* get_wrapper() const { return m_wrapper; }
    // 0 and the calling thread's connection to this server (sqlqgConnect
    // made it), or -901 when it has none.
    int find_connection(Remote_Connection** connection);

protected:
    FencedServer(const char* name, FencedRelational_Wrapper* wrapper, int* rc);
    ~FencedServer();

private:
    friend struct SqlqgServerAccess;
    char m_name[SQLQG_MAX_NAME + 1] = {};
    FencedRelational_Wrapper* m_wrapper;
    Catalog_Info m_options;
    char m_type[SQLQG_MAX_SERVER_TEXT + 1] = {};
    char m_version[SQLQG_MAX_SERVER_TEXT + 1] = {};
};

class KVT_EXPORT FencedRelational_Server : public FencedServer {
public:
    FencedRelational_Server(const char* name, FencedRelational_Wrapper* wrapper, int* rc);
    // The wrapper's own initialization, once the type and version are set.
    virtual int Drda_Server_Init(Server_Info* info) = 0;
    virtual ~FencedRelational_Server();
    virtual FencedRemote_User* create_remote_user(const char* name, int* rc) = 0;
    virtual FencedRelational_Nickname* create_nickname(const char* schema, const char* name, int* rc) = 0;
    // Commit and rollback of the calling thread's connection to the server
    // (0 when it has none: nothing to end).
    virtual int commit();
    virtual int rollback();
    // The framework's factory: create_my_connection, then nothing more.
    virtual int create_remote_connection(FencedRemote_User* user, Remote_Connection** connection);
    virtual int create_my_connection(FencedRemote_User* user, Remote_Connection** connection) = 0;

    // The type mapping: direction SQLQG_TO_LOCAL gives the local type of a
    // remote type, SQLQG_TO_REMOTE the remote type of a local type. The
    // mappings the engine registered for this server (by its type and
    // version) win over the default table. 0 and *result, or 0 with *result
    // untouched when nothing maps the type (the caller answers -3324);
    // -901 for a missing name or pointer or another direction.
    int get_local_type(const char* type_schema, const char* type_name, int32_t length, int16_t length_absent,
                       int16_t scale, int16_t scale_absent, char bit_data, int16_t bit_data_absent,
                       int direction, const Local_Type** result);
};
inline constexpr int SQLQG_TO_LOCAL = 0;
inline constexpr int SQLQG_TO_REMOTE = 1;

// A user mapping's framework part: the remote log-on, 256 bytes each. The
// password lives only here and is wiped when the object goes.
inline constexpr int SQLQG_REMOTE_TEXT = 256;
class KVT_EXPORT FencedRemote_User : public Sqlqg_Base_Class {
public:
    virtual ~FencedRemote_User();
    const char* get_name() const { return m_name; }
    FencedRelational_Server* get_server() const { return m_server; }
    char remote_authid[SQLQG_REMOTE_TEXT] = {};
    char remote_password[SQLQG_REMOTE_TEXT] = {};

protected:
    FencedRemote_User(const char* name, FencedRelational_Server* server, int* rc);

private:
    char m_name[SQLQG_MAX_NAME + 1] = {};
    FencedRelational_Server* m_server;
};

class KVT_EXPORT FencedRelational_User : public FencedRemote_User {
public:
    FencedRelational_User(const char* name, FencedRelational_Server* server, int* rc);
    // Takes REMOTE_AUTHID and REMOTE_PASSWORD (-901 for a value of 256
    // bytes or more), then initialize_my_user.
    virtual int initialize_user(User_Info* info);
    virtual int initialize_my_user(User_Info* info) = 0;
};

// A nickname: its server, remote schema and remote table (at most 128
// bytes each). The registration and the remote DDL check their requests,
// then hand them to the wrapper's slots.
class KVT_EXPORT Nickname : public Sqlqg_Base_Class {
public:
    virtual int initialize_nickname(Nickname_Info* info);
    virtual int register_nickname(Nickname_Info* info, Nickname_Info** delta);
    virtual int verify_register_nickname_info(Nickname_Info* info, Nickname_Info** delta);
    virtual int is_reserved_nickname_option(const char* name);
    virtual int is_reserved_column_option(const char* name);
    virtual int initialize_my_nickname(Nickname_Info* info);
    virtual int verify_my_register_nickname_info(Nickname_Info* info, Nickname_Info** delta) = 0;
    virtual ~Nickname();

    FencedRelational_Server* get_server() const { return m_server; }
    // The names as the engine gave them (null: absent); the wrapper checks
    // their lengths (at most SQLQG_MAX_NAME bytes).
    const char* get_remote_schema() const { return m_schema; }
    const char* get_remote_table() const { return m_table; }

protected:
    Nickname(const char* schema, const char* table, FencedRelational_Server* server, int* rc);

private:
    FencedRelational_Server* m_server;
    char* m_schema = nullptr;
    char* m_table = nullptr;
};

class KVT_EXPORT FencedNickname : public Nickname {
public:
    virtual int create_remote_table(Nickname_Info* info, Nickname_Info** delta);
    virtual int verify_create_remote_table_info(Nickname_Info* info, Nickname_Info** delta);
    virtual int drop_remote_table(Nickname_Info* info, Nickname_Info** delta);
    virtual int verify_drop_remote_table_info(Nickname_Info* info, Nickname_Info** delta);
    virtual int alter_remote_table(Nickname_Info* info, Nickname_Info** delta);
    virtual int verify_alter_remote_table_info(Nickname_Info* info, Nickname_Info** delta);
    virtual int is_reserved_table_option(const char* name);
    virtual int verify_my_create_remote_table(Nickname_Info* info, Nickname_Info** delta) = 0;
    virtual int verify_my_drop_remote_table(const char* schema, const char* table) = 0;
    virtual int verify_my_alter_remote_table(Nickname_Info* info, Nickname_Info** delta) = 0;

protected:
    FencedNickname(const char* schema, const char* table, FencedRelational_Server* server, int* rc);
    ~FencedNickname() override;
};

class KVT_EXPORT FencedRelational_Nickname : public FencedNickname {
public:
    FencedRelational_Nickname(const char* schema, const char* table, FencedRelational_Server* server, int* rc);
    ~FencedRelational_Nickname() override;
    // The wrapper's catalog readers.
    virtual int get_remote_table_info(Nickname_Info* info) = 0;
    virtual int get_remote_column_info(Nickname_Info* info) = 0;
    virtual int get_remote_index_info(Nickname_Info* info) = 0;
    virtual int get_remote_view_info(Nickname_Info* info) = 0;
};

// One agent's connection to a server for a user mapping (or none).
class KVT_EXPORT Remote_Connection : public Sqlqg_Base_Class {
public:
    Remote_Connection(FencedServer* server, FencedRemote_User* user, int kind, int* rc);
    virtual int connect() = 0;
    virtual int disconnect() = 0;
    virtual int xa_open(int rmid, long flags) = 0;
    virtual int xa_close(int rmid, long flags) = 0;
    virtual int xa_start(SQLQG_XID* xid, int rmid, long flags) = 0;
    virtual int xa_end(SQLQG_XID* xid, int rmid, long flags) = 0;
    virtual int xa_prepare(SQLQG_XID* xid, int rmid, long flags) = 0;
    virtual int xa_commit(SQLQG_XID* xid, int rmid, long flags) = 0;
    virtual int xa_rollback(SQLQG_XID* xid, int rmid, long flags) = 0;
    virtual int xa_forget(SQLQG_XID* xid, int rmid, long flags) = 0;
    virtual int xa_recover(SQLQG_XID* xids, long count, int rmid, long flags) = 0;
    virtual int report_xa_error(int rmid, const char* function, int code) = 0;
    virtual int create_remote_query(Runtime_Operation* op, Remote_Query** query) = 0;
    // Routine invocation is not offered by this framework: -901.
    virtual int create_remote_invocation(Runtime_Operation* op, Remote_Operation** invocation);
    virtual int create_remote_passthru(Runtime_Operation* op, Remote_Passthru** passthru) = 0;
    virtual int create_remote_iud(Runtime_Operation* op, Remote_IUD** iud) = 0;
    virtual int create_remote_svpt(Runtime_Operation* op, Remote_SVPT** svpt) = 0;
    virtual int create_remote_lock(Runtime_Operation* op, Remote_Lock** lock) = 0;
    // Sets the code page the connection's texts are in.
    virtual int set_NLS(uint16_t codepage);
    virtual ~Remote_Connection();
    virtual int commit() = 0;
    virtual int rollback() = 0;

    FencedServer* get_server() const { return m_server; }
    FencedRemote_User* get_user() const { return m_user; }
    int get_kind() const { return m_kind; }
    uint16_t get_codepage() const { return m_codepage; }

private:
    FencedServer* m_server;
    FencedRemote_User* m_user;
    int m_kind;
    uint16_t m_codepage;
};

// One remote statement of a connection: its run-time information and its
// current SQL text, which the text services below change. The text lives
// in a block of its own, grown as needed up to SQLQG_MAX_SQL_TEXT bytes.
inline constexpr int SQLQG_MAX_SQL_TEXT = 2097152;
class KVT_EXPORT Remote_Operation : public Sqlqg_Base_Class {
public:
    virtual ~Remote_Operation();
    // Marks the end of the operation's data: 0.
    virtual int report_eof();

    Remote_Connection* get_connection() const { return m_connection; }
    FencedServer* get_server() const;
    Runtime_Operation* get_runtime_operation() const { return m_runtime; }
    const char* get_SQL_statement() const { return m_text ? m_text : ""; }
    int get_SQL_statement_length() const { return m_length; }

    // Replaces the current text (-901 for a null text, -101 past the limit).
    int copy_SQL_statement(const char* text);
    int append_SQL_statement(const char* text);
    // Replaces the occurrence of `marker` that starts at `position` (outside
    // quotes) by the `length` bytes of `literal`; -901 when no such
    // occurrence starts there, -101 when the text would pass the limit.
    int insert_into_SQL_statement(const char* marker, const char* literal, int length, int position);
    // The position of the first host-variable marker (":H<n> " outside
    // single quotes) at or after `from`, or -1.
    int find_host_var(int from) const;
    // The n of the marker at `position`, or -1 when none starts there.
    int get_host_var_number(int position) const;
    // Moves past the marker at `position` and answers where the scan goes
    // on: a bound marker becomes the parameter marker "? " in the text; an
    // unbound one stays. -1 when no marker starts there.
    int move_host_var_ptr(int position, bool bound);

protected:
    Remote_Operation(Remote_Connection* connection, Runtime_Operation* op, int* rc);

private:
    int set_text(int at, int replaced, const char* bytes, int count);
    Remote_Connection* m_connection;
    Runtime_Operation* m_runtime;
    char* m_text = nullptr;
    int m_length = 0;
    int m_capacity = 0;
};

class KVT_EXPORT Remote_Query : public Remote_Operation {
public:
    Remote_Query(Remote_Connection* connection, Runtime_Operation* op, int* rc);
    ~Remote_Query() override;
    int report_eof() override;
    virtual int open_query() = 0;
    virtual int reopen_query(int16_t flag) = 0;
    // 0 with the next row in the output values, or SQLQG_END_OF_DATA.
    virtual int fetch_row() = 0;
    virtual int close_query(int32_t mode) = 0;
    virtual int fetch_lob_piece(int32_t lob, char* buffer, int32_t size, int32_t* length, int32_t* more) = 0;
    // The framework's piece loop over fetch_lob_piece: the whole value of LOB
    // `lob` into `buffer` (`size` bytes), its length into *length.
    virtual int fetch_lob(int32_t lob, char* buffer, int32_t size, int32_t* length);
    virtual int32_t get_lob_status() = 0;
    virtual void reset_lob_status() = 0;
};
// The end of a query's data.
inline constexpr int SQLQG_END_OF_DATA = static_cast<int>(0x80040001u);

class KVT_EXPORT Remote_Lock : public Remote_Operation {
public:
    Remote_Lock(Remote_Connection* connection, Runtime_Operation* op, int* rc);
    ~Remote_Lock() override;
    virtual int prepare_lock() = 0;
    virtual int execute_lock() = 0;
};

class KVT_EXPORT Remote_Passthru : public Remote_Operation {
public:
    Remote_Passthru(Remote_Connection* connection, Runtime_Operation* op, int* rc);
    ~Remote_Passthru() override;
    virtual int prepare_remote_passthru(Runtime_Data_Desc_List* list) = 0;
    virtual int describe_passthru(Runtime_Data_Desc_List* list) = 0;
    virtual int execute_passthru() = 0;
    virtual int open_passthru() = 0;
    virtual int fetch_passthru() = 0;
    virtual int close_passthru() = 0;
};

class KVT_EXPORT Remote_IUD : public Remote_Operation {
public:
    Remote_IUD(Remote_Connection* connection, Runtime_Operation* op, int* rc);
    ~Remote_IUD() override;
    virtual int insert_row(int32_t* rows) = 0;
    // The LOB forms: the framework sends the row as its plain form.
    virtual int insert_row_lob(int32_t* rows);
    virtual int update_row(int32_t* rows) = 0;
    virtual int update_row_lob(int32_t* rows);
    virtual int delete_row(int32_t* rows) = 0;
    virtual int get_row_status();
    virtual void set_row_status(int status);

    // Not 0: prepare the statement again at the next execution.
    uint8_t prepare_again = 0;
    // The query whose cursor a positioned change changes, or null.
    Remote_Query* positioned_query = nullptr;

private:
    int m_rowStatus = 0;
};

class KVT_EXPORT Remote_SVPT : public Remote_Operation {
public:
    // The savepoint's name (at most 128 bytes) comes from the statement's
    // description.
    Remote_SVPT(Remote_Connection* connection, Runtime_Operation* op, int* rc);
    ~Remote_SVPT() override;
    virtual int set_savepoint() = 0;
    virtual int release_savepoint() = 0;
    virtual int rollback_to_savepoint() = 0;
    const char* get_svpt_name() const { return m_name; }

private:
    char m_name[SQLQG_MAX_NAME + 1] = {};
};
