// The ODBC data sources, through unixODBC's installer: the kind chooses
// the installer's configuration mode (user: $ODBCINI, system:
// $ODBCSYSINI/odbc.ini), so that the two kinds never meet; the installer
// writes the entries and drops the driver manager's cached copy of them.
#include <odbcinst.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "cfgcodes.h"
#include "cfgsettings.h"
#include "inigroups.h"
#include "instancedirectories.h"
#include "kvtexport.h"
#include "kvtnumbers.h"
#include "listbuilder.h"
#include "servicesfile.h"
#include "sqle.h"

namespace kvt::cfg {

namespace {

constexpr const char* kOdbcIni = "odbc.ini";
// The protocol codes of TCP/IP nodes as the node directory keeps them.
constexpr int kTcpipProtocol = CFG_PROTOCOL_TCPIP;
constexpr int kSocksProtocol = 8;

using Keys = std::vector<std::pair<std::string, std::string>>;

// The installer's mode for one call, set back when it goes. The mode is
// the process's: the library's calls run one at a time.
class ConfigMode {
public:
    explicit ConfigMode(CFG_CLI_ODBC_T kind) {
        SQLGetConfigMode(&m_was);
        SQLSetConfigMode(kind == CFG_CLI_ODBC_USER ? ODBC_USER_DSN : ODBC_SYSTEM_DSN);
    }
    ~ConfigMode() { SQLSetConfigMode(m_was); }
    ConfigMode(const ConfigMode&) = delete;
    ConfigMode& operator=(const ConfigMode&) = delete;

private:
    UWORD m_was = ODBC_BOTH_DSN;
};

bool validKind(CFG_CLI_ODBC_T kind) { return kind == CFG_CLI_ODBC_USER || kind == CFG_CLI_ODBC_SYSTEM; }

std::string ourDriver() {
    const char* driver = std::getenv("KVT_ODBC_DRIVER");
    return driver && *driver ? driver : CFG_DEFAULT_ODBC_DRIVER;
}

int32_t installerFailure(sqlca* ca) {
    DWORD code = 0;
    char message[SQL_MAX_MESSAGE_LENGTH] = {};
    WORD length = 0;
    if (SQLInstallerError(1, &code, message, sizeof message, &length) != SQL_SUCCESS) std::snprintf(message, sizeof message, "%s", "the installer refused the change");
    return sqlFailure(ca, CFG_RC_ODBC_INSTALLER, {message});
}

// The names of the data sources of the mode set, in file order; the
// section "ODBC" holds the driver manager's own settings.
std::vector<std::string> sourceNames() {
    std::vector<char> buffer(16 * 1024);
    for (;;) {
        const int got = SQLGetPrivateProfileString(nullptr, nullptr, "", buffer.data(), static_cast<int>(buffer.size()),
                                                   kOdbcIni);
        if (got < static_cast<int>(buffer.size()) - 2 || buffer.size() >= 16 * 1024 * 1024) break;
        buffer.assign(buffer.size() * 4, '\0');
    }
    std::vector<std::string> names;
    for (const char* at = buffer.data(); *at && at < buffer.data() + buffer.size(); at += std::strlen(at) + 1)
        if (!sameName(at, "ODBC")) names.emplace_back(at);
    return names;
}

std::string attributeOf(const std::string& source, const char* key) {
    char value[1024] = {};
    SQLGetPrivateProfileString(source.c_str(), key, "", value, sizeof value, kOdbcIni);
    return value;
}

bool sourceExists(const char* name) {
    for (const std::string& source : sourceNames())
        if (sameName(source.c_str(), name)) return true;
    return false;
}

// The port of a service: its number, or its entry in the services file;
// the service as written when the file has none.
std::string portOf(const std::string& service) {
    if (!service.empty() && service.find_first_not_of("0123456789") == std::string::npos) return service;
    unsigned port = 0;
    return win::lookupService(service, port) ? std::to_string(port) : service;
}

// The database file of a local database: its folder's SQL store file when
// the local database directory leads to one, else none.
std::string localDatabaseFile(const inst::InstanceLayout& layout, const inst::DirEntry& entry) {
    const std::string root = entry.get("path").empty() ? layout.root() : entry.get("path");
    const std::optional<Directory> local = localDatabaseDirectory(layout, root);
    const std::optional<inst::InstanceLayout> there = inst::InstanceLayout::make(root, layout.name());
    inst::DirEntry database;
    if (!local || !there || inst::findEntry(local->path, local->kind, entry.get("database"), database) != 0) return {};
    int number = 0;
    char end = 0;
    if (std::sscanf(database.get("internalName").c_str(), "DB%5d%c", &number, &end) != 1 || number < 1) return {};
    // The SQL store keeps an SQLite database in this file of its folder.
    const std::string file = there->databaseFolder(currentNode(), number) + "/main.db";
    struct stat st {};
    return stat(file.c_str(), &st) == 0 ? file : std::string();
}

// The connection keys of the database-directory entry of the alias: a
// TCP/IP node's host and port, the database name; a local database's file
// where it has one. None when the alias is not catalogued.
Keys connectionKeys(const std::string& alias) {
    std::optional<inst::InstanceLayout> layout;
    if (inst::InstanceLayout::named("", layout) != 0) return {};
    inst::DirEntry entry;
    if (inst::findEntry(layout->databaseDirectory(), inst::DirectoryKind::Database, alias, entry) != 0) return {};
    const std::string database = entry.get("database");
    if (entry.get("type") == std::string(1, SQLE_REMOTE) && !entry.get("node").empty()) {
        inst::DirEntry node;
        if (inst::findEntry(layout->nodeDirectory(), inst::DirectoryKind::Node, entry.get("node"), node) == 0) {
            const std::string protocol = node.get("protocol");
            if (protocol == std::to_string(kTcpipProtocol) || protocol == std::to_string(kSocksProtocol))
                return {{"Servername", node.get("host")}, {"Port", portOf(node.get("service"))}, {"Database", database}};
        }
        return {{"Database", database}};
    }
    const std::string file = localDatabaseFile(*layout, entry);
    return {{"Database", file.empty() ? database : file}};
}

}  // namespace

}  // namespace kvt::cfg

using namespace kvt::cfg;

KVT_EXPORT int cfgODBC::add(CFG_CLI_ODBC_T kind, sqlca* ca) const {
    return guarded(ca, [&] {
        if (!validKind(kind)) return badParameter(ca, "kind");
        if (!*name || unsafeField(name) || !SQLValidDSN(name)) return badParameter(ca, "name");
        const std::string driver = *this->driver ? this->driver : ourDriver();
        const Keys keys = connectionKeys(name);
        if (unsafeField(name, "Driver", driver)) return badParameter(ca, "driver");
        for (const auto& [key, value] : keys)
            if (const char* field = unsafeField(name, key, value)) return badParameter(ca, field);
        ConfigMode mode(kind);
        if (sourceExists(name)) return sqlFailure(ca, CFG_RC_DSN_EXISTS, {name});
        if (!SQLWriteDSNToIni(name, driver.c_str())) return installerFailure(ca);
        for (const auto& [key, value] : keys) {
            if (SQLWritePrivateProfileString(name, key.c_str(), value.c_str(), kOdbcIni)) continue;
            const int32_t rc = installerFailure(ca);
            SQLRemoveDSNFromIni(name);  // nothing is left half-written
            return rc;
        }
        return 0;
    });
}

KVT_EXPORT int cfgODBC::remove(CFG_CLI_ODBC_T kind, sqlca* ca) const {
    return guarded(ca, [&] {
        if (!validKind(kind)) return badParameter(ca, "kind");
        ConfigMode mode(kind);
        if (!sourceExists(name)) return sqlFailure(ca, CFG_RC_DSN_NOT_FOUND, {name});
        return SQLRemoveDSNFromIni(name) ? 0 : installerFailure(ca);
    });
}

extern "C" KVT_EXPORT int cfgReadOdbcDataSources(CFG_CLI_ODBC_T kind, cfgList<cfgODBC>** list, sqlca* ca) {
    return guarded(ca, [&] {
        if (!list) return badParameter(ca, "list");
        *list = nullptr;
        if (!validKind(kind)) return badParameter(ca, "kind");
        ConfigMode mode(kind);
        return buildList(ca, sourceNames(), list, [](const std::string& source, cfgODBC& element) {
            element.setName(source.c_str());
            element.setDriver(attributeOf(source, "Driver").c_str());
            return true;
        });
    });
}

extern "C" KVT_EXPORT int cfgResetOdbcDataSources(CFG_CLI_ODBC_T kind, sqlca* ca) {
    return guarded(ca, [&] {
        if (!validKind(kind)) return badParameter(ca, "kind");
        const std::string driver = ourDriver();
        ConfigMode mode(kind);
        for (const std::string& source : sourceNames())
            if (sameName(attributeOf(source, "Driver").c_str(), driver.c_str()) && !SQLRemoveDSNFromIni(source.c_str()))
                return installerFailure(ca);
        return 0;
    });
}
