// The local protocol settings: TCP/IP over SVCENAME and the services file,
// NetBIOS names, named pipes, and the IPX/SPX and APPC values kept in the
// instance's registry variables.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "cfgcalls.h"
#include "cfgcodes.h"
#include "cfgfile.h"
#include "cfgprotocols.h"
#include "instancedirectories.h"
#include "kvtexport.h"
#include "kvtnumbers.h"
#include "servicesfile.h"
#include "sqle.h"
#include "sqloinst.h"
#include "sqlopreg.h"
#include "sqlotext.h"

namespace kvt::cfg {

namespace {

constexpr unsigned kDefaultPort = 50000;

std::string shortHostName() {
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0) return {};
    std::string name(host);
    return name.substr(0, name.find('.'));
}

bool isNumber(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The instance a protocol call names: `instance`, or the current one.
std::optional<inst::InstanceLayout> layoutOf(const char* instance) {
    std::optional<inst::InstanceLayout> layout;
    if (inst::InstanceLayout::named(instance ? instance : "", layout) != 0) return std::nullopt;
    return layout;
}

std::string instanceName(const char* instance) {
    const std::optional<inst::InstanceLayout> layout = layoutOf(instance);
    return layout ? layout->name() : std::string();
}

// A database-manager parameter of the instance: 0, or the reason code.
int32_t managerValue(const char* instance, const char* name, std::string& value) {
    const std::optional<inst::InstanceLayout> layout = layoutOf(instance);
    if (!layout) return SQLE_RC_NO_INSTANCE;
    inst::ConfigBlock block(inst::ConfigScope::DatabaseManager);
    if (int32_t rc = inst::readConfig(layout->dbmCfg(), inst::ConfigScope::DatabaseManager, block)) return rc;
    return block.get(name, value);
}

// The registry variables of the instance's own profile.
class InstanceVariables {
public:
    explicit InstanceVariables(const char* instance) : m_instance(instance && *instance ? instance : "") {
        m_rc = sqloPRegMachineOpen(0, &m_handle);
    }
    ~InstanceVariables() {
        if (m_rc == 0) sqloPRegMachineClose(m_handle);
    }
    InstanceVariables(const InstanceVariables&) = delete;
    InstanceVariables& operator=(const InstanceVariables&) = delete;

    int32_t rc() const { return m_rc; }
    // The value of a variable; empty when it is not set.
    std::string get(const char* name) {
        if (m_rc) return {};
        if (!m_loaded) {
            sqloPRegEnumValues(m_handle, SQLO_PREG_INSTANCE, instance(), &collect, &m_values);
            m_loaded = true;
        }
        for (const auto& [variable, value] : m_values)
            if (sqlomcpi(variable.c_str(), name, 0) == 0) return value;
        return {};
    }
    // Sets a variable, or deletes it for an empty value.
    int32_t set(const char* name, const char* value) {
        if (m_rc) return m_rc;
        m_loaded = false;
        if (*value) return sqloPRegSetValue(m_handle, SQLO_PREG_INSTANCE, instance(), name, value);
        const int32_t rc = sqloPRegDeleteValue(m_handle, SQLO_PREG_INSTANCE, instance(), name);
        return rc == SQLO_VALUE_NOT_FOUND ? 0 : rc;
    }

private:
    const char* instance() const { return m_instance.empty() ? nullptr : m_instance.c_str(); }
    static void collect(const char* name, const char* value, void* context) {
        static_cast<std::vector<std::pair<std::string, std::string>>*>(context)->emplace_back(name, value);
    }

    std::string m_instance;
    SQLO_PREG_HANDLE m_handle = nullptr;
    int32_t m_rc;
    bool m_loaded = false;
    std::vector<std::pair<std::string, std::string>> m_values;
};

// A text field's name and place, for the saved APPC and IPX/SPX values.
struct SavedText {
    const char* variable;
    size_t offset;
    size_t width;
};

#define CFG_SAVED(record, member, variable) SavedText{variable, offsetof(record, member), sizeof(record::member)}

const SavedText kLocalAppc[] = {
    CFG_SAVED(cfgbAPPC, localLUName, "KVT_APPC_LU_NAME"),
    CFG_SAVED(cfgbAPPC, localLUNetId, "KVT_APPC_LU_NETID"),
    CFG_SAVED(cfgbAPPC, localCPName, "KVT_APPC_CP_NAME"),
    CFG_SAVED(cfgbAPPC, localCPNetId, "KVT_APPC_CP_NETID"),
    CFG_SAVED(cfgbAPPC, localXIDBLK, "KVT_APPC_XIDBLK"),
    CFG_SAVED(cfgbAPPC, localXIDNUM, "KVT_APPC_XIDNUM"),
    CFG_SAVED(cfgbAPPC, localAdptAddr, "KVT_APPC_ADAPTER"),
};
const SavedText kIpxspx[] = {
    CFG_SAVED(cfgbIPXSPX, fileServer, "KVT_IPX_FILESERVER"),
    CFG_SAVED(cfgbIPXSPX, objectName, "KVT_IPX_OBJECTNAME"),
};

template <size_t N>
void loadTexts(InstanceVariables& variables, const SavedText (&texts)[N], void* record) {
    for (const SavedText& text : texts)
        cfgSetText(static_cast<char*>(record) + text.offset, text.width, variables.get(text.variable).c_str());
}

template <size_t N>
int32_t saveTexts(InstanceVariables& variables, const SavedText (&texts)[N], const void* record) {
    for (const SavedText& text : texts) {
        const char* field = static_cast<const char*>(record) + text.offset;
        const std::string value(field, strnlen(field, text.width));
        if (int32_t rc = variables.set(text.variable, value.c_str())) return rc;
    }
    return 0;
}

bool fitsField(const char* field, size_t width) { return strnlen(field, width) < width; }

// Whether the NetBIOS name is in the table (without regard to case).
bool inTable(const char* name, const caProIf_dbm_cfg_t* table) {
    for (const caProIf_dbm_cfg_t* record = table; record; record = record->next)
        if (sqlomcpi(record->nname, name, 0) == 0) return true;
    return false;
}

bool validNname(const char* name) {
    const size_t length = strnlen(name, 9);
    if (length == 0 || length > 8) return false;
    for (size_t i = 0; i < length; ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
    return true;
}

// The host's letters and digits, upper-cased, at most `length`.
std::string nameFromHost(size_t length) {
    std::string name;
    for (char c : shortHostName())
        if (std::isalnum(static_cast<unsigned char>(c)) && name.size() < length)
            name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name.empty() ? std::string("KVT") : name;
}

}  // namespace

}  // namespace kvt::cfg

using namespace kvt::cfg;

// ----------------------------------------------------------------- TCP/IP

KVT_EXPORT int cfgbTCPIP::query(const char* instance, const char*) {
    setHostName(shortHostName().c_str());
    std::string service;
    if (int32_t rc = managerValue(instance, "SVCENAME", service)) return rc;
    if (isNumber(service)) {
        setServiceName("");
        setPortNumber(service.c_str());
        return 0;
    }
    setServiceName(service.c_str());
    unsigned port = 0;
    setPortNumber(!service.empty() && win::lookupService(service, port) ? std::to_string(port).c_str() : "");
    return 0;
}

KVT_EXPORT int cfgbTCPIP::verifyServicesEntry(const char*, const char*) {
    if (!*serviceName || isNumber(serviceName)) return CFG_RC_SERVICE_NOT_FOUND;
    unsigned held = 0;
    const bool named = win::lookupService(serviceName, held);
    const std::string owner = isNumber(portNumber) ? win::serviceOfPort(std::stoul(portNumber)) : std::string();
    if (named && *portNumber && std::to_string(held) != portNumber) return CFG_RC_SERVICE_CONFLICT;
    if (!owner.empty() && owner != serviceName) return CFG_RC_SERVICE_CONFLICT;
    return 0;
}

KVT_EXPORT int cfgbTCPIP::addServicesEntry(const char* instance, const char* bin) {
    unsigned held = 0;
    if (*serviceName && win::lookupService(serviceName, held)) return CFG_RC_SERVICE_EXISTS;
    if (int rc = verifyServicesEntry(instance, bin)) return rc;
    if (!isNumber(portNumber)) return SQLE_RC_PARAMETER_NOT_VALID;
    const unsigned long port = std::stoul(portNumber);
    if (port == 0 || port > 65535) return SQLE_RC_PARAMETER_NOT_VALID;
    const int rc = win::addService(serviceName, static_cast<unsigned>(port));
    return rc == 0 ? 0 : rc == EINVAL ? SQLE_RC_PARAMETER_NOT_VALID : SQLO_ACCESS_DENIED;
}

KVT_EXPORT int cfgbTCPIP::deleteServicesEntry(const char*, const char*) {
    const int rc = win::removeService(serviceName);
    return rc == 0 ? 0 : rc == ENOENT ? CFG_RC_SERVICE_NOT_FOUND : SQLO_ACCESS_DENIED;
}

KVT_EXPORT int cfgbTCPIP::getPortNumber(const char*, const char*) {
    if (isNumber(serviceName)) return setPortNumber(serviceName);
    unsigned port = 0;
    if (!*serviceName || !win::lookupService(serviceName, port)) return CFG_RC_SERVICE_NOT_FOUND;
    return setPortNumber(std::to_string(port).c_str());
}

KVT_EXPORT int cfgbTCPIP::getIpAddress(const char*, const char*) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (!*hostName || getaddrinfo(hostName, nullptr, &hints, &found) != 0 || !found) return CFG_RC_HOST_NOT_FOUND;
    char text[INET_ADDRSTRLEN] = {};
    const auto* address = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    const bool ok = inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) != nullptr;
    freeaddrinfo(found);
    return ok ? setIpAddress(text) : CFG_RC_HOST_NOT_FOUND;
}

KVT_EXPORT int cfgbTCPIP::cfgGetDefaultTcpip(const char* instance, const char*) {
    std::string name = instanceName(instance);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    setHostName(shortHostName().c_str());
    setServiceName(("kvtc_" + name).c_str());
    setPortNumber(std::to_string(kDefaultPort).c_str());
    return setIpAddress("");
}

// ---------------------------------------------------------------- NetBIOS

KVT_EXPORT int cfgbNETBIOS::getNetbValue(const char*, const char*) { return CFG_RC_NOT_AVAILABLE; }

KVT_EXPORT int cfgbNETBIOS::verifyNetbios(const char*, const char*, const caProIf_dbm_cfg_t* table) {
    return validNname(nname) && !inTable(nname, table) ? 0 : CFG_RC_NNAME_NOT_VALID;
}

KVT_EXPORT int cfgbNETBIOS::genNetbios(const char*, const char*, const caProIf_dbm_cfg_t* table) {
    const std::string base = nameFromHost(8);
    if (!inTable(base.c_str(), table)) return setNname(base.c_str());
    // The host's name with a number in place of its tail.
    for (unsigned number = 1; number < 100000; ++number) {
        const std::string digits = std::to_string(number);
        const std::string candidate = base.substr(0, 8 - digits.size()) + digits;
        if (!inTable(candidate.c_str(), table)) return setNname(candidate.c_str());
    }
    return CFG_RC_NNAME_NOT_VALID;
}

KVT_EXPORT int cfgbNETBIOS::saveLocalNetbios(cfgDBMCFG*, char*, sqlca* ca) {
    cfgDBMCFG parameter;
    if (parameter.setName("NNAME") != 0 || parameter.setValue(nname) != 0) return sqlFailure(ca, kNoMemory);
    return cfgWriteDbmParm(&parameter, ca);
}

KVT_EXPORT int cfgbNETBIOS::cfgGetDefaultNetbios(const char* instance, const char* bin) {
    setAdapter(0);
    setHardwareAddr("");
    return genNetbios(instance, bin, nullptr);
}

// ------------------------------------------------------------ named pipes

KVT_EXPORT int cfgbNPIPE::query(sqlca* ca) {
    return guarded(ca, [&] {
        char name[SQLO_INSTANCE_NAME_SIZE] = {};
        if (int32_t rc = sqlogins(name)) return reasonFailure(ca, rc);
        setComputerName(shortHostName().c_str());
        return setInstanceName(name);
    });
}

// ---------------------------------------------------------------- IPX/SPX

KVT_EXPORT int cfgbIPXSPX::query(sqlca* ca) {
    return guarded(ca, [&] {
        InstanceVariables variables(nullptr);
        if (variables.rc()) return reasonFailure(ca, variables.rc());
        loadTexts(variables, kIpxspx, this);
        return 0;
    });
}

KVT_EXPORT int cfgbIPXSPX::save(sqlca* ca) const {
    return guarded(ca, [&] {
        InstanceVariables variables(nullptr);
        const int32_t rc = variables.rc() ? variables.rc() : saveTexts(variables, kIpxspx, this);
        return rc ? reasonFailure(ca, rc) : 0;
    });
}

// ------------------------------------------------------------------- APPC

KVT_EXPORT int cfgbAPPC::getAPPCValues(const char* instance, const char*) {
    InstanceVariables variables(instance);
    if (variables.rc()) return variables.rc();
    loadTexts(variables, kLocalAppc, this);
    defaultLLU = variables.get("KVT_APPC_DEFAULT_LLU") == "1";
    runQuietMode = variables.get("KVT_APPC_QUIET_MODE") == "1";
    return 0;
}

KVT_EXPORT int cfgbAPPC::verifyAPPCValues(int which) const {
    for (const SavedText& text : kLocalAppc)
        if (!fitsField(reinterpret_cast<const char*>(this) + text.offset, text.width)) return SQLE_RC_PARAMETER_NOT_VALID;
    if (which != 2) return 0;
    const bool fit = fitsField(symDestName, sizeof symDestName) && fitsField(serverHwAddr, sizeof serverHwAddr) &&
                     fitsField(serverHostName, sizeof serverHostName) &&
                     fitsField(serverLUNetId, sizeof serverLUNetId) && fitsField(serverLUName, sizeof serverLUName) &&
                     fitsField(serverCPNetId, sizeof serverCPNetId) && fitsField(serverCPName, sizeof serverCPName) &&
                     fitsField(mode, sizeof mode) && fitsField(sessionLimit, sizeof sessionLimit) &&
                     fitsField(maxrusize, sizeof maxrusize) && fitsField(tpName, sizeof tpName);
    return fit ? 0 : SQLE_RC_PARAMETER_NOT_VALID;
}

KVT_EXPORT int cfgbAPPC::saveAppcValues(const char*, const char*) { return CFG_RC_NOT_AVAILABLE; }

KVT_EXPORT int cfgbAPPC::saveLocalAppc(const char* instance, const char*, char*) {
    if (int rc = verifyAPPCValues(1)) return rc;
    InstanceVariables variables(instance);
    if (variables.rc()) return variables.rc();
    if (int32_t rc = saveTexts(variables, kLocalAppc, this)) return rc;
    if (int32_t rc = variables.set("KVT_APPC_DEFAULT_LLU", defaultLLU ? "1" : "")) return rc;
    return variables.set("KVT_APPC_QUIET_MODE", runQuietMode ? "1" : "");
}

KVT_EXPORT int cfgbAPPC::cfgGetDefaultAppc(const char*, const char*) {
    *this = cfgbAPPC{};
    const std::string name = nameFromHost(8);
    setLocalLUName(name.c_str());
    return setLocalCPName(name.c_str());
}
