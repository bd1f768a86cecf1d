// The engine's side of the federated framework, for the program that plays
// the federated engine (the harness): the engine's settings that the
// wrapper reads, the agent's authorization id and user mappings, the
// user-defined type mappings, and the end of a unit of work.
#pragma once

#include <cstdint>
#include <string>

#include "kvtexport.h"

class FencedRemote_User;

namespace kvt::qg {

struct EngineSettings {
    int32_t release = 8010500;
    int isolation = 0;
    uint16_t codepage = 1208;
    uint16_t sbCodepage = 1208;
    uint16_t dbCodepage = 1200;
    uint32_t appStatus = 0;
    int32_t rqrioblk = 32767;
};
// The settings of the process (every agent sees them).
KVT_EXPORT void setEngineSettings(const EngineSettings& settings);
KVT_EXPORT EngineSettings engineSettings();

// The calling agent's authorization id ("" until set).
KVT_EXPORT void setAuthorizationId(const std::string& authid);
// The user mapping of `authid` at `server`, which sqlqgConnect hands to the
// server's create_my_connection. The framework keeps the user object until
// the mapping is dropped (FencedServer::drop_remote_user) or the server
// goes; false when the server is unknown or a mapping exists.
KVT_EXPORT bool addUserMapping(const std::string& server, const std::string& authid, FencedRemote_User* user);

// A user-defined type mapping of servers of `serverType` (and, when not
// empty, `serverVersion`), which wins over the default table: the type
// `typeName` looked up in `direction` maps to the `mapped...` fields (those
// of Local_Type). A length or scale of 0 where the type takes one passes the
// caller's on.
struct TypeMapping {
    std::string serverType, serverVersion;
    int direction = 0;  // SQLQG_TO_LOCAL or SQLQG_TO_REMOTE
    std::string typeName;
    char bitData = 0;   // 'Y' or 'N' to match only that flag, 0 for any
    std::string mappedSchema, mappedName;
    int32_t length = 0;
    bool noLength = true;
    int16_t scale = 0;
    bool noScale = true;
};
KVT_EXPORT void addTypeMapping(const TypeMapping& mapping);
KVT_EXPORT void clearTypeMappings();

// Ends the calling agent's unit of work: its connections are disconnected
// and deleted; the first failing disconnect's code, else 0.
KVT_EXPORT int endUnitOfWork();

}  // namespace kvt::qg
