// The server: its options, its kind, the test of a definition that names a
// remote log-on, and the factories of its users, nicknames and connections.
#include <cstring>

#include "drdanickname.h"
#include "drdatrace.h"
#include "drdawrap.h"
#include "sqlqg.h"

using namespace drda;

namespace {

constexpr const char* kProbe = "SELECT 1 FROM VXK_KVTRAPREP";

// The value of a server option, or null when the lookup answers otherwise.
const char* optionValue(Catalog_Info* options, const char* name) {
    Catalog_Option* option = nullptr;
    const int rc = options->get_option(name, static_cast<int>(std::strlen(name)), &option);
    return rc == 0 && option ? option->get_value() : nullptr;
}

// Keeps the first failing code of the test's steps.
void keepFirst(int& result, int rc) {
    if (result == 0) result = rc;
}

}  // namespace

sqlqg_drda_server::sqlqg_drda_server(const char* name, FencedRelational_Wrapper* wrapper, int* rc)
    : FencedRelational_Server(name, wrapper, rc) {}

sqlqg_drda_server::~sqlqg_drda_server() = default;

int sqlqg_drda_server::Drda_Server_Init(Server_Info* info) {
    Trace trace(kFnServerInit);
    if (!info) {
        const int rc = sqlqgError("Drda_Server_Init", -901, 1, -1, "Null Server_Info");
        logText(kFnServerInit, 1, "Null Server_Info", SQLT_LEVEL_ERROR, kServerInitLogComponent);
        return trace.result(rc);
    }
    const char* dbname = optionValue(get_options(), "DBNAME");
    if (!dbname) return trace.result(sqlqgError("Drda_Server_Init", -901, 1, -1, "Null DBNAME"));
    // A cut name would reach another database: refused whole.
    if (std::strlen(dbname) > static_cast<size_t>(DRDA_MAX_DBNAME)) {
        logText(kFnServerInit, 3, "DBNAME longer than 2048 characters", SQLT_LEVEL_ERROR, kServerInitLogComponent);
        return trace.result(sqlqgError("Drda_Server_Init", -1822, 1, -1, "DBNAME"));
    }
    std::memcpy(remote_database_name, dbname, std::strlen(dbname) + 1);

    const char* password = optionValue(get_options(), "PASSWORD");
    password_flag = password && password[0] == 'N' ? 1 : 0;

    if (!info->server_type.is_set || !info->server_type.value)
        return trace.result(sqlqgError("Drda_Server_Init", -901, 1, -1, "Null server type"));
    if (server_kind == 0) {
        server_kind = get_server_kind(get_version(), info->server_type.value);
        if (server_kind == 0)
            return trace.result(sqlqgError("sqlqg_drda_server", -1816, 4, -1, "drda", -1, "VERSION", -1,
                                           info->server_type.value, -1, get_version()));
    }
    if (!info->remote_authid.is_set || !info->remote_authid.value) return trace.result(0);
    if (!info->remote_password.is_set || !info->remote_password.value) {
        logText(kFnServerInit, 2, "Remote authid/password required", SQLT_LEVEL_ERROR, kServerInitLogComponent);
        return trace.result(sqlqgError("CreateSv", -1822, 1, -1, "Remote authid/password missing"));
    }
    return trace.result(test_definition(info->remote_authid.value, info->remote_password.value));
}

// Connects with the definition's log-on and prepares the probe: an
// undefined table is no failure; missing packages are bound.
int sqlqg_drda_server::test_definition(char* authid, char* password) {
    int rc = 0;
    auto* connection = new (&rc) sqlqg_drda_connection(this, authid, password, &rc);
    if (!connection) return rc != 0 ? rc : sqlqgError("Drda_Server_Init", -1822, 1, -1, "NULL Connection");
    if (rc != 0) {
        delete connection;
        return rc;
    }
    int result = connection->connect();
    if (result != 0) {
        delete connection;
        return result;
    }
    sqlri_rquery description{};
    description.statement = kProbe;
    auto* op = new (&rc) Runtime_Operation(&rc, &description);
    if (!op && rc == 0) rc = sqlqgError("Drda_Server_Init", -1822, 1, -1, "NULL Runtime_Operation");
    keepFirst(result, rc);
    Remote_Query* created = nullptr;
    if (result == 0) keepFirst(result, connection->create_remote_query(op, &created));
    if (auto* query = static_cast<DRDA_Query*>(created)) {
        in_server_test = 1;
        const int prepared = query->statement.prepare();
        in_server_test = 0;
        if (prepared != 0) {
            sqlqgErrorreset();
            if (query->statement.package_bind_needed == 'Y') {
                const int bound = bind_package(connection, &query->statement);
                if (bound == 0)
                    sqlqgErrorreset();
                else
                    keepFirst(result, bound);
            }
        }
        delete query;
    }
    const int committed = connection->commit();
    keepFirst(result, committed);
    if (committed == 0) keepFirst(result, connection->disconnect());
    delete op;
    delete connection;
    return result;
}

FencedRemote_User* sqlqg_drda_server::create_remote_user(const char* name, int* rc) {
    Trace trace(kFnCreateUser);
    int code = 0;
    auto* user = new (&code) sqlqg_drda_user(name, this, &code);
    if (!user && code == 0) code = sqlqgError("create_remote_user", -901, 1, -1, "null remote user");
    if (rc) *rc = code;
    trace.result(code);
    return user;
}

FencedRelational_Nickname* sqlqg_drda_server::create_nickname(const char* schema, const char* name, int* rc) {
    Trace trace(kFnCreateNickname);
    int code = 0;
    sqlqg_drda_nickname* nickname = nullptr;
    switch (server_kind) {
    case 1: nickname = new (&code) sqlqg_drda_nickname(schema, name, this, &code); break;
    case 2: case 3: case 4: nickname = new (&code) sqlqg_drda_nickname_mainframe(schema, name, this, &code); break;
    case 5: nickname = new (&code) sqlqg_drda_nickname_merwo(schema, name, this, &code); break;
    case 6: nickname = new (&code) sqlqg_drda_nickname_midrange(schema, name, this, &code); break;
    default:
        code = sqlqgError("create_nickname", -901, 1, -1, "bad server version");
        logValue(kFnCreateNickname, 1, "Unrecognized server version", server_kind);
        if (rc) *rc = code;
        trace.result(code);
        return nullptr;
    }
    if (!nickname && code == 0) code = sqlqgError("create_nickname", -901, 1, -1, "null nickname");
    if (rc) *rc = code;
    trace.result(code);
    return nickname;
}

int sqlqg_drda_server::create_my_connection(FencedRemote_User* user, Remote_Connection** out) {
    Trace trace(kFnCreateConnection);
    int rc = 0;
    auto* connection = new (&rc) sqlqg_drda_connection(this, user, &rc);
    if (!connection && rc == 0) {
        logText(kFnCreateConnection, 1, "null connection");
        return trace.result(sqlqgError("create_my_connection", -901, 1, -1, "null connection"));
    }
    if (rc != 0) {
        delete connection;
        return trace.result(rc);
    }
    *out = connection;
    return trace.result(0);
}
