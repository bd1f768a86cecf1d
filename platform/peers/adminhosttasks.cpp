// The administration host's own tasks, on its current instance through the
// configuration class library: the generated server profile (19), the
// server values (29) and their verification and application (42, 43), the
// SPM parameters and the KVTCOMM change of task 51 (told apart by the tag
// that leads their request). And the load of its task library.
#include "adminhosttasks.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "cfgcalls.h"
#include "cfgprotocols.h"
#include "cfgserverconfig.h"
#include "cfgtext.h"
#include "kvtnumbers.h"
#include "sqle.h"
#include "sqlo.h"
#include "sqloinst.h"
#include "sqlomod.h"

CfgServerEntry loadServer() {
    char install[SQLO_PATH_SIZE] = {};
    if (sqloInstallPath(SQLO_THIS_INSTANCE, install) != 0) return nullptr;
    const std::string folder = std::string(install) + "/lib";
    static SQLO_MODULE module{};
    std::snprintf(module.name, sizeof module.name, "%s", "libadmcfg.so");
    void* entry = nullptr;
    if (sqloLoadModule(&module, folder.c_str(), 0) != 0 || sqloResolveAddress(0, &module, "cfgServer", &entry) != 0)
        return nullptr;
    return reinterpret_cast<CfgServerEntry>(entry);
}

namespace {

constexpr char kSeparator = '\x01';
constexpr int32_t kBadRequest = ADMCFG_RC_BAD_REQUEST;

template <class T>
struct ListOf {
    cfgList<T>* list = nullptr;
    ~ListOf() { cfgList<T>::release(list); }
};

// The instance's current value of a database-manager parameter ("" when
// it has none).
std::string managerValue(const char* name) {
    ListOf<cfgDBMCFG> parms;
    sqlca ca{};
    if (cfgReadDbmDirectory(CFG_READ_VALUES, &parms.list, &ca) != 0 || !parms.list) return "";
    for (cfgDBMCFG* parm = parms.list->first(); parm; parm = parms.list->next())
        if (strcasecmp(parm->name.text(), name) == 0) return parm->value.text();
    return "";
}

std::string registryValue(const char* name) {
    ListOf<cfgReg> variables;
    sqlca ca{};
    if (cfgReadRegistryList(nullptr, &variables.list, &ca) != 0 || !variables.list) return "";
    for (cfgReg* variable = variables.list->first(); variable; variable = variables.list->next())
        if (strcasecmp(variable->name, name) == 0) return variable->value;
    return "";
}

int32_t writeManagerValue(const char* name, const std::string& value, AdminHostReply& reply) {
    cfgDBMCFG parm;
    parm.setName(name);
    parm.setValue(value.c_str());
    sqlca ca{};
    const int32_t rc = cfgWriteDbmParm(&parm, &ca);
    if (rc != 0) reply.message = std::string("The parameter ") + name + " was not written.";
    return rc;
}

std::string hostName() {
    char name[256] = {};
    gethostname(name, sizeof name - 1);
    return name;
}

std::string currentInstance() {
    char name[SQLO_INSTANCE_NAME_SIZE] = {};
    sqlogins(name);
    return name;
}

template <class T>
bool appendText(const T& object, std::string& text) {
    cfgString form;
    if (object.toString(form) != 0) return false;
    text.append(form.text(), static_cast<size_t>(form.length()));
    return true;
}

void line(std::string& text, const std::string& key, const std::string& value) {
    text += key + "=" + value + "\r\n";
}

// Task 19: a server profile (not an export of the library: type 2) of the
// instance: its description, its instance section and one section per
// database of its directory.
int32_t generateProfile(AdminHostReply& reply) {
    const std::string instance = currentInstance(), host = hostName();
    std::string& text = reply.reply;
    text += "[FILE_DESCRIPTION]\r\n";
    line(text, "KVTSYSTEM", host);
    line(text, "Instance", instance);
    text += "\r\n[INST>" + instance + "]\r\n";
    line(text, "Instance_Name", instance);
    line(text, "KVTCOMM", registryValue("KVTCOMM"));
    line(text, "Hostname", host);
    cfgbTCPIP tcpip;
    const bool tcpipKnown = tcpip.query(nullptr, nullptr) == 0;
    line(text, "Portnumber", tcpipKnown ? tcpip.portNumber : managerValue("SVCENAME"));
    line(text, "Nodetype", managerValue("NODETYPE"));
    ListOf<cfgDB> databases;
    sqlca ca{};
    (void)cfgReadDbDirectory(nullptr, &databases.list, 0, &ca);
    for (cfgDB* db = databases.list ? databases.list->first() : nullptr; db; db = databases.list->next()) {
        text += "\r\n[DB>" + instance + ":" + db->name + "]\r\n";
        line(text, "DBName", db->dbname);
        line(text, "Comment", db->comment);
        line(text, "Dir_entry_type", db->getTypeName(false));
    }
    return 0;
}

int32_t serverValues(const std::string& request, AdminHostReply& reply) {
    cfgServerValues values;
    if (!values.toObject(request.c_str())) return kBadRequest;
    cfgSetText(values.hostName, sizeof values.hostName, hostName().c_str());
    cfgSetText(values.serviceName, sizeof values.serviceName, managerValue("SVCENAME").c_str());
    cfgbTCPIP tcpip;
    if (tcpip.query(nullptr, nullptr) == 0) cfgSetText(values.portNumber, sizeof values.portNumber, tcpip.portNumber);
    cfgSetText(values.protocols, sizeof values.protocols, registryValue("KVTCOMM").c_str());
    values.discover = static_cast<uint16_t>(std::atoi(managerValue("DISCOVER").c_str()));
    cfgSetText(values.discoverComm, sizeof values.discoverComm, managerValue("DISCOVER_COMM").c_str());
    return appendText(values, reply.reply) ? 0 : kBadRequest;
}

// Whether every name of a protocol list is one the instance knows.
bool knownProtocols(const std::string& list) {
    static const char* const kNames[] = {"TCPIP", "NETBIOS", "APPC", "IPXSPX", "NPIPE"};
    size_t at = 0;
    while (at < list.size()) {
        const size_t comma = std::min(list.find(',', at), list.size());
        const std::string name = list.substr(at, comma - at);
        bool known = false;
        for (const char* candidate : kNames) known = known || strcasecmp(candidate, name.c_str()) == 0;
        if (!known) return false;
        at = comma + 1;
    }
    return true;
}

int32_t verifyValues(const cfgsUpdServerValues& values, AdminHostReply& reply) {
    if (!knownProtocols(values.protocols)) {
        reply.message = std::string("The protocol list \"") + values.protocols + "\" names an unknown protocol.";
        return SQLE_RC_PARAMETER_NOT_VALID;
    }
    if (!values.serviceName[0]) return 0;
    cfgbTCPIP tcpip;
    tcpip.setServiceName(values.serviceName);
    tcpip.setPortNumber(values.portNumber);
    const int rc = tcpip.verifyServicesEntry(nullptr, nullptr);
    if (rc != 0) reply.message = std::string("The service ") + values.serviceName + " cannot take port " +
                                 values.portNumber + " in the services file.";
    return rc;
}

int32_t applyValues(const cfgsUpdServerValues& values, AdminHostReply& reply) {
    if (int32_t rc = verifyValues(values, reply)) return rc;
    sqlca ca{};
    if (values.serviceName[0]) {
        cfgbTCPIP tcpip;
        tcpip.setServiceName(values.serviceName);
        tcpip.setPortNumber(values.portNumber);
        const int rc = tcpip.addServicesEntry(nullptr, nullptr);
        if (rc != 0 && rc != CFG_RC_SERVICE_EXISTS) return rc;
        if (int32_t written = writeManagerValue("SVCENAME", values.serviceName, reply)) return written;
    }
    if (int32_t rc = cfgWriteRegistry(CFG_REG_INSTANCE, CFG_REG_SET, "KVTCOMM", values.protocols, &ca)) return rc;
    if (int32_t rc = writeManagerValue("DISCOVER", std::to_string(values.discover), reply)) return rc;
    return values.discoverComm[0] ? writeManagerValue("DISCOVER_COMM", values.discoverComm, reply) : 0;
}

int32_t spmParms(AdminHostReply& reply) {
    cfgsSPMParms parms;
    cfgSetText(parms.name, sizeof parms.name, managerValue("SPM_NAME").c_str());
    parms.logFileSize = std::atoi(managerValue("SPM_LOG_FILE_SZ").c_str());
    parms.maxResync = std::atoi(managerValue("SPM_MAX_RESYNC").c_str());
    cfgSetText(parms.logPath, sizeof parms.logPath, managerValue("SPM_LOG_PATH").c_str());
    return appendText(parms, reply.reply) ? 0 : kBadRequest;
}

int32_t updateSpmParms(const char* text, AdminHostReply& reply) {
    cfgsSPMParms parms;
    if (!parms.toObject(text)) return kBadRequest;
    if (int32_t rc = writeManagerValue("SPM_NAME", parms.name, reply)) return rc;
    if (int32_t rc = writeManagerValue("SPM_LOG_FILE_SZ", std::to_string(parms.logFileSize), reply)) return rc;
    if (int32_t rc = writeManagerValue("SPM_MAX_RESYNC", std::to_string(parms.maxResync), reply)) return rc;
    return writeManagerValue("SPM_LOG_PATH", parms.logPath, reply);
}

// KVTCOMM at the level the request gives (7, the instance's); an empty
// list unsets it.
int32_t updateKvtcomm(const char* text, AdminHostReply& reply) {
    cfgReg variable;
    const char* rest = variable.toObject(text);
    if (!rest || strcasecmp(variable.name, "KVTCOMM") != 0) return kBadRequest;
    const int level = std::atoi(rest);
    if (level != CFG_REG_INSTANCE && level != CFG_REG_GLOBAL) return kBadRequest;
    if (!knownProtocols(variable.value)) {
        reply.message = std::string("The protocol list \"") + variable.value + "\" names an unknown protocol.";
        return SQLE_RC_PARAMETER_NOT_VALID;
    }
    sqlca ca{};
    if (!variable.value[0]) {
        const int rc = cfgWriteRegistry(level, CFG_REG_DELETE, "KVTCOMM", nullptr, &ca);
        return rc == static_cast<int>(SQLO_VALUE_NOT_FOUND) ? 0 : rc;
    }
    return cfgWriteRegistry(level, CFG_REG_SET, "KVTCOMM", variable.value, &ca);
}

int32_t taskFiftyOne(const std::string& request, AdminHostReply& reply) {
    const size_t separator = request.find(kSeparator);
    if (separator == std::string::npos) return kBadRequest;
    const char* rest = request.c_str() + separator + 1;
    switch (std::atoi(request.c_str())) {
    case CFG_TAG_SPM_REQUEST: return spmParms(reply);
    case CFG_TAG_SPM_PARMS: return updateSpmParms(rest, reply);
    case CFG_TAG_REG_CHANGE: return updateKvtcomm(rest, reply);
    default: return kBadRequest;
    }
}

}  // namespace

bool serveHostTask(int32_t task, const std::string& request, AdminHostReply& reply) {
    cfgsUpdServerValues values;
    switch (task) {
    case 19: reply.result = generateProfile(reply); break;
    case 29: reply.result = serverValues(request, reply); break;
    case 42:
    case 43:
        reply.result = values.toObject(request.c_str()) ? (task == 42 ? verifyValues(values, reply)
                                                                      : applyValues(values, reply))
                                                        : kBadRequest;
        break;
    case 51: reply.result = taskFiftyOne(request, reply); break;
    default: return false;
    }
    if (reply.result != 0) reply.reply.clear();
    return true;
}
