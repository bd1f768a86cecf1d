// The framework's part of connections and remote operations.
#include <cstring>

#include "qgtrace.h"
#include "sqlqgclasses.h"
#include "sqlqgutil.h"

using kvt::qg::raise;

Remote_Connection::Remote_Connection(FencedServer* server, FencedRemote_User* user, int kind, int*)
    : m_server(server), m_user(user), m_kind(kind), m_codepage(Wrapper_Utilities::get_codepage()) {}
Remote_Connection::~Remote_Connection() = default;

int Remote_Connection::create_remote_invocation(Runtime_Operation*, Remote_Operation**) {
    return raise("create_remote_invocation", "routine invocation not supported");
}

int Remote_Connection::set_NLS(uint16_t codepage) {
    m_codepage = codepage;
    return 0;
}

Remote_Query::Remote_Query(Remote_Connection* connection, Runtime_Operation* op, int* rc)
    : Remote_Operation(connection, op, rc) {}
Remote_Query::~Remote_Query() = default;
int Remote_Query::report_eof() { return Remote_Operation::report_eof(); }

int Remote_Query::fetch_lob(int32_t lob, char* buffer, int32_t size, int32_t* length) {
    if (buffer == nullptr || length == nullptr || size < 0) return raise("fetch_lob", "null LOB buffer");
    *length = 0;
    for (int32_t more = 1; more;) {
        int32_t piece = 0;
        if (*length == size) return raise("fetch_lob", "LOB larger than its buffer");
        if (int rc = fetch_lob_piece(lob, buffer + *length, size - *length, &piece, &more); rc != 0) return rc;
        if (piece < 0 || piece > size - *length) return raise("fetch_lob", "bad LOB piece length");
        *length += piece;
    }
    return 0;
}

Remote_Lock::Remote_Lock(Remote_Connection* connection, Runtime_Operation* op, int* rc)
    : Remote_Operation(connection, op, rc) {}
Remote_Lock::~Remote_Lock() = default;

Remote_Passthru::Remote_Passthru(Remote_Connection* connection, Runtime_Operation* op, int* rc)
    : Remote_Operation(connection, op, rc) {}
Remote_Passthru::~Remote_Passthru() = default;

Remote_IUD::Remote_IUD(Remote_Connection* connection, Runtime_Operation* op, int* rc)
    : Remote_Operation(connection, op, rc) {}
Remote_IUD::~Remote_IUD() = default;
int Remote_IUD::insert_row_lob(int32_t* rows) { return insert_row(rows); }
int Remote_IUD::update_row_lob(int32_t* rows) { return update_row(rows); }
int Remote_IUD::get_row_status() { return m_rowStatus; }
void Remote_IUD::set_row_status(int status) { m_rowStatus = status; }

Remote_SVPT::Remote_SVPT(Remote_Connection* connection, Runtime_Operation* op, int* rc)
    : Remote_Operation(connection, op, rc) {
    const char* name = op && op->get_query() ? op->get_query()->savepoint : nullptr;
    const size_t n = name ? strnlen(name, SQLQG_MAX_NAME + 1) : 0;
    if (name == nullptr || n > SQLQG_MAX_NAME) {
        if (rc) *rc = raise("Remote_SVPT", "bad savepoint name");
        return;
    }
    std::memcpy(m_name, name, n);
}
Remote_SVPT::~Remote_SVPT() = default;
