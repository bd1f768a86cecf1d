// The common nickname class: construction, and the registration that
// checks the remote names, makes the delta, connects and runs the table,
// column and index readers of the server's family.
#include "drdanickname.h"

#include <cstring>

#include "drdacatalog.h"
#include "drdatrace.h"
#include "sqlqg.h"

using namespace drda;

sqlqg_drda_nickname::sqlqg_drda_nickname(const char* schema, const char* table, FencedRelational_Server* server,
                                         int* rc)
    : FencedRelational_Nickname(schema, table, server, rc) {}

sqlqg_drda_nickname::~sqlqg_drda_nickname() = default;

namespace drda {

// The null tests come before strlen, which must not be given a null. A name of exactly
// SQLQG_MAX_NAME bytes is accepted. Only the first fault found is reported.
int checkRemoteNames(const char* schema, const char* table) {
    if (schema == nullptr) return nicknameError(-1822, "Invalid remote schema name");
    if (std::strlen(schema) > SQLQG_MAX_NAME) return nicknameError(-1822, "Invalid remote schema name length");
    if (table == nullptr || std::strlen(table) > SQLQG_MAX_NAME) return nicknameError(-1822, "Invalid remote table name");
    return 0;
}

// A delta the caller already has is kept. On failure *delta is null again, so nobody can use a
// half-built object.
int makeDelta(Nickname_Info** delta, const char* operation) {
    if (*delta != nullptr) return 0;
    int rc = 0;
    *delta = new (&rc) Nickname_Info(&rc);
    if (rc == 0 && *delta != nullptr) return 0;
    // Covers both failures: an object whose constructor set rc is destroyed, and deleting a null
    // does nothing.
    delete *delta;
    *delta = nullptr;
    const std::string title = std::string("System Error(") + operation + ")";
    const std::string text = std::string(operation) + " - can't build delta info - (SQL0901N)";
    sqlt_logerr_string(kLogComponent, kFnCreateNickname, 1, title.c_str(), text.c_str(), SQLT_LEVEL_ERROR);
    return nicknameError(-1822, "Can't build delta info object");
}

}  // namespace drda

// The names and the delta come first, so bad names fail before a connection is tried. Each step
// ends the registration at its first error; a delta made here then stays with the caller through
// *delta.
int sqlqg_drda_nickname::verify_my_register_nickname_info(Nickname_Info*, Nickname_Info** delta) {
    Trace trace(kFnRegisterNickname);
    if (int rc = checkRemoteNames(get_remote_schema(), get_remote_table()); rc != 0) return trace.result(rc);
    if (int rc = makeDelta(delta, "verify_my_register_nickname_info"); rc != 0) return trace.result(rc);
    Remote_Connection* connection = nullptr;
    if (int rc = sqlqgConnect(get_server()->get_name(), &connection); rc != 0) return trace.result(rc);
    // The three readers are virtual, so a mainframe, MERWO or midrange nickname runs its own
    // catalog queries from this shared sequence.
    if (int rc = get_remote_table_info(*delta); rc != 0) return trace.result(rc);
    if (int rc = get_remote_column_info(*delta); rc != 0) return trace.result(rc);
    return trace.result(get_remote_index_info(*delta));
}
