// The framework's part of wrappers, servers and users.
#include <cstring>

#include "qgtrace.h"
#include "serverregistry.h"
#include "sqlqgclasses.h"

using kvt::qg::raise;

namespace {

// Copies a name of at most SQLQG_MAX_NAME bytes; false for a null or longer one.
bool copyName(char* to, const char* name) {
    if (name == nullptr) return false;
    const size_t n = strnlen(name, SQLQG_MAX_NAME + 1);
    if (n > SQLQG_MAX_NAME) return false;
    std::memcpy(to, name, n);
    to[n] = '\0';
    return true;
}

// Copies a definition's text attribute of at most `limit` bytes into `to`.
int copyText(char* to, size_t limit, const Catalog_Text& text, const char* routine, const char* token) {
    if (!text.is_set || text.value == nullptr) return 0;
    const size_t n = strnlen(text.value, limit + 1);
    if (n > limit) return raise(routine, token);
    std::memcpy(to, text.value, n);
    to[n] = '\0';
    return 0;
}

}  // namespace

FencedRelational_Wrapper::FencedRelational_Wrapper(int*, char kind, int) : m_kind(kind) {}
FencedRelational_Wrapper::~FencedRelational_Wrapper() = default;

int FencedRelational_Wrapper::initialize_wrapper(Wrapper_Info* info) {
    if (info == nullptr) return raise("initialize_wrapper", "null Wrapper_Info");
    if (int rc = m_options.merge_options(info); rc != 0) return rc;
    return initialize_my_wrapper(info);
}

FencedServer::FencedServer(const char* name, FencedRelational_Wrapper* wrapper, int* rc) : m_wrapper(wrapper) {
    int failed = 0;
    if (!copyName(m_name, name)) failed = raise("FencedServer", "bad server name");
    else if (!kvt::qg::registerServer(this)) failed = raise("FencedServer", "server already defined");
    if (failed && rc) *rc = failed;
}

FencedServer::~FencedServer() { kvt::qg::unregisterServer(this); }

const char* FencedServer::get_type() { return m_type; }
const char* FencedServer::get_version() { return m_version; }

int FencedServer::initialize_server(Server_Info* info) {
    kvt::qg::TraceCall trace(kvt::qg::kFnInitializeServer);
    trace.data(1, m_name, std::strlen(m_name));
    if (info == nullptr) return trace.result(raise("initialize_server", "null Server_Info"));
    int rc = copyText(m_type, SQLQG_MAX_SERVER_TEXT, info->server_type, "initialize_server", "server type too long");
    if (rc == 0)
        rc = copyText(m_version, SQLQG_MAX_SERVER_TEXT, info->server_version, "initialize_server",
                      "server version too long");
    if (rc == 0) rc = m_options.merge_options(info);
    if (rc == 0) rc = static_cast<FencedRelational_Server*>(this)->Drda_Server_Init(info);
    return trace.result(rc);
}

int FencedServer::drop_remote_user(const char* authid) {
    return kvt::qg::dropUserMapping(this, authid ? authid : "") ? 0 : SQLQG_NOT_PRESENT;
}

int FencedServer::find_connection(Remote_Connection** connection) {
    kvt::qg::TraceCall trace(kvt::qg::kFnFindConnection);
    if (connection == nullptr) return trace.result(raise("find_connection", "null connection pointer"));
    Remote_Connection* found = kvt::qg::threadConnection(this);
    if (found == nullptr) return trace.result(raise("find_connection", "no connection to server"));
    *connection = found;
    return trace.result(0);
}

FencedRelational_Server::FencedRelational_Server(const char* name, FencedRelational_Wrapper* wrapper, int* rc)
    : FencedServer(name, wrapper, rc) {}

FencedRelational_Server::~FencedRelational_Server() {
    // Whatever the engine left of this server's connections and mappings
    // goes with it, while the wrapper's part of the server still exists.
    kvt::qg::releaseServerObjects(this);
}

namespace {

// Commit or rollback of the calling thread's connection to the server.
int endTransaction(FencedServer* server, bool commit) {
    Remote_Connection* connection = kvt::qg::threadConnection(server);
    if (connection == nullptr) return 0;
    return commit ? connection->commit() : connection->rollback();
}

}  // namespace

int FencedRelational_Server::commit() { return endTransaction(this, true); }
int FencedRelational_Server::rollback() { return endTransaction(this, false); }

int FencedRelational_Server::create_remote_connection(FencedRemote_User* user, Remote_Connection** connection) {
    if (connection == nullptr) return raise("create_remote_connection", "null connection pointer");
    return create_my_connection(user, connection);
}

FencedRemote_User::FencedRemote_User(const char* name, FencedRelational_Server* server, int* rc) : m_server(server) {
    if (!copyName(m_name, name) && rc) *rc = raise("FencedRemote_User", "bad user name");
}

FencedRemote_User::~FencedRemote_User() {
    explicit_bzero(remote_password, sizeof remote_password);
    explicit_bzero(remote_authid, sizeof remote_authid);
}

FencedRelational_User::FencedRelational_User(const char* name, FencedRelational_Server* server, int* rc)
    : FencedRemote_User(name, server, rc) {}

namespace {

// Copies the user option `name` into `field` (SQLQG_REMOTE_TEXT bytes).
int takeUserOption(User_Info* info, const char* name, char* field, bool drop) {
    Catalog_Option* option = nullptr;
    const int found = info->get_option(name, static_cast<int>(std::strlen(name)), &option);
    if (found == SQLQG_NOT_PRESENT) return 0;
    if (found != 0) return found;
    if (option->get_value_length() >= SQLQG_REMOTE_TEXT) return raise("initialize_user", "remote log-on too long");
    std::memcpy(field, option->get_value(), static_cast<size_t>(option->get_value_length()) + 1);
    // The password stays in the user object only: the definition's copy is
    // dropped (and wiped) once taken.
    if (drop) info->drop_option(name, static_cast<int>(std::strlen(name)));
    return 0;
}

}  // namespace

int FencedRelational_User::initialize_user(User_Info* info) {
    kvt::qg::TraceCall trace(kvt::qg::kFnInitializeUser);
    if (info == nullptr) return trace.result(raise("initialize_user", "null User_Info"));
    int rc = takeUserOption(info, "REMOTE_AUTHID", remote_authid, false);
    if (rc == 0) rc = takeUserOption(info, "REMOTE_PASSWORD", remote_password, true);
    if (rc == 0) rc = initialize_my_user(info);
    return trace.result(rc);
}
