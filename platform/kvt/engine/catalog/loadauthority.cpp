// The load's authority checks over the database's grants (kvtGrantHeld)
// and the authorization id each agent works for.
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "catalog.h"
#include "kvtcatalog.h"
#include "kvtexport.h"
#include "sqloinst.h"
#include "sqlr.h"

namespace {

// Keyed by the agent's address. An entry stays until kvtAgentSetAuthid is called with a null
// authid, so it must be cleared before that address serves another agent.
struct Authids {
    std::mutex mutex;
    std::map<const void*, std::string> byAgent;
};
Authids& authids() {
    static Authids a;
    return a;
}

std::string upper(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The id set for the agent wins; otherwise it is the process's own account name, or its effective
// user id in digits when the name cannot be read. The result is a copy, so it stays valid after
// the mutex is released.
std::string authidOf(const void* agent) {
    {
        std::lock_guard<std::mutex> g(authids().mutex);
        auto it = authids().byAgent.find(agent);
        if (it != authids().byAgent.end()) return it->second;
    }
    char own[256];
    return upper(sqloguid(own, sizeof own) == 0 ? std::string(own) : std::to_string(geteuid()));
}

// Fails closed: an error while reading the grants counts as not held.
bool holds(const std::string& folder, const std::string& user, const char* authority) {
    int held = 0;
    return kvtGrantHeld(folder.c_str(), user.c_str(), authority, &held) == 0 && held;
}

}  // namespace

// A null authid removes the entry, and the agent works for the process's account again. The id is
// stored in upper case, as the grant file keeps its users.
extern "C" KVT_EXPORT int kvtAgentSetAuthid(struct sqle_agent_privatecb* agent, const char* authid) {
    if (!agent) return SQLB_REQUEST_NOT_VALID;
    std::lock_guard<std::mutex> g(authids().mutex);
    if (authid)
        authids().byAgent[agent] = upper(authid);
    else
        authids().byAgent.erase(agent);
    return 0;
}

// A refusal is not an error of the call: it returns 0 and puts the verdict in `result`, which
// callers must test.
extern "C" KVT_EXPORT int sqlr_check_load_auth(struct sqle_agent_privatecb* agent, const sqlr_name* schema,
                                               const sqlr_name* table, int32_t, int32_t, char action, char, int32_t,
                                               int32_t* result, struct sqlca* ca) {
    kvt::catalog::Catalog* c = kvt::catalog::catalogOfAgent(agent);
    if (!c || !result) return SQLB_REQUEST_NOT_VALID;
    const std::string user = authidOf(agent);
    // Every load needs LOAD, and action 'R' needs CONTROL as well. A DBADM grant or ownership of
    // the folder meets both, since kvtGrantHeld answers yes for either.
    const bool allowed = holds(c->folder(), user, "LOAD") && (action != 'R' || holds(c->folder(), user, "CONTROL"));
    *result = allowed ? 0 : KVT_STORE_NOT_AUTHORIZED;
    if (!allowed && ca) {
        const std::string object = (schema ? std::string(schema->data, schema->length) : "") + "." +
                                   (table ? std::string(table->data, table->length) : "");
        const uint16_t lengths[] = {uint16_t(user.size()), 4, uint16_t(object.size())};
        const char* tokens[] = {user.c_str(), "LOAD", object.c_str()};
        sqlegsca(KVT_STORE_NOT_AUTHORIZED, 3, lengths, tokens, ca);
    }
    return 0;
}

// Here the return value is the verdict: 0 for a holder of DBADM, else SQLEX_AUTH_REFUSED. An agent
// without a catalog is refused too, as there is no folder whose grants could be asked.
extern "C" KVT_EXPORT int32_t sqlex_get_user_authinfo(struct sqle_agent_privatecb* agent, int32_t, int32_t, int32_t,
                                                      uint32_t, int32_t, struct sqlca* ca, struct sqlca*) {
    kvt::catalog::Catalog* c = kvt::catalog::catalogOfAgent(agent);
    const std::string user = authidOf(agent);
    if (c && holds(c->folder(), user, "DBADM")) return 0;
    if (ca) {
        const uint16_t length = uint16_t(user.size());
        const char* token = user.c_str();
        sqlegsca(KVT_STORE_NO_AUTHORITY, 1, &length, &token, ca);
    }
    return SQLEX_AUTH_REFUSED;
}

extern "C" KVT_EXPORT int sqlra_get_authid_info(struct sqle_agent_privatecb* agent, int32_t, sqlr_aainfo2* info,
                                                struct sqlca*) {
    if (!info) return SQLB_REQUEST_NOT_VALID;
    const std::string user = authidOf(agent);
    // The buffer and its length belong to the caller and are input, so they are saved before the
    // structure is cleared and put back afterwards.
    char* buffer = info->buffer;
    const uint16_t bufferLength = info->bufferLength;
    *info = sqlr_aainfo2{};
    // A longer id is cut to the field. One that fills it has no closing zero, so readers must use
    // authidLength.
    info->authidLength = uint16_t(std::min(user.size(), sizeof info->authid));
    std::memcpy(info->authid, user.data(), info->authidLength);
    info->buffer = buffer;
    info->bufferLength = bufferLength;
    return 0;
}
