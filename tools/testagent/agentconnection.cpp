#include "agentconnection.h"

#include <dirent.h>
#include <odbcinst.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <sstream>

namespace {

// The value of key in a connect string ("KEY=value;..."), any letter case;
// empty when it has none.
ZQSTRING connectValue(const ZQSTRING& connectString, const std::string& key) {
    std::istringstream parts(connectString.toAscii());
    for (std::string part; std::getline(parts, part, ';');) {
        const std::size_t equals = part.find('=');
        if (equals == std::string::npos) continue;
        ZQSTRING name(part.substr(0, equals));
        name.toUpper();
        if (name == ZQSTRING(key)) return ZQSTRING(part.substr(equals + 1));
    }
    return {};
}

bool names(const ZQSTRING& connectString, const char* key) {
    ZQSTRING upper(connectString);
    upper.toUpper();
    const ZQSTRING k(key);
    return upper.rfind(k, 0) == 0 || upper.find(";" + k) != ZQSTRING::npos;
}

// A value as the driver reads it whatever it holds: in braces, "}" doubled,
// when it holds a character that ends or opens a value; else as it is
// (a data source name in braces is not found).
ZQSTRING braced(const ZQSTRING& value) {
    if (value.find_first_of(u";{}") == ZQSTRING::npos && (value.empty() || (value.front() != u' ' && value.back() != u' ')))
        return value;
    ZQSTRING text(u"{");
    for (char16_t c : value) {
        text += c;
        if (c == u'}') text += u'}';
    }
    return text + u"}";
}

}  // namespace

ZQSTRING dataSourceOf(const ConnectRequest& request) {
    const ZQSTRING dsn = connectValue(request.connectString, "DSN");
    return dsn.empty() ? request.database : dsn;
}

ZQSTRING fullConnectString(const ConnectRequest& request) {
    ZQSTRING text = request.connectString.empty() ? "DSN=" + request.database : request.connectString;
    if (!request.userId.empty() && !names(text, "UID="))
        text += (text.empty() || text.back() == u';' ? "UID=" : ";UID=") + braced(request.userId);
    if (!request.password.empty() && !names(text, "PWD=")) text += ";PWD=" + braced(request.password);
    return text;
}

namespace {

std::string entryOf(const ZQSTRING& dataSource, const char* key) {
    char value[4096] = {};
    SQLGetPrivateProfileString(dataSource.toAscii().c_str(), key, "", value, sizeof value, "odbc.ini");
    return value;
}

// The schema a file of an engine store's schema folder holds: "<SCHEMA>.db",
// the name an upper-case identifier; none for any other file (main.db).
std::optional<std::string> storeSchemaOf(const std::string& file) {
    if (file.size() <= 3 || file.compare(file.size() - 3, 3, ".db") != 0) return std::nullopt;
    const std::string stem = file.substr(0, file.size() - 3);
    const bool named = std::isupper(static_cast<unsigned char>(stem[0])) &&
                       std::all_of(stem.begin(), stem.end(), [](unsigned char c) {
                           return std::isupper(c) || std::isdigit(c) || c == '_';
                       });
    return named ? std::optional<std::string>(stem) : std::nullopt;
}

}  // namespace

std::vector<std::pair<ZQSTRING, ZQSTRING>> schemaFiles(const ZQSTRING& dataSource) {
    std::vector<std::pair<ZQSTRING, ZQSTRING>> files;
    std::istringstream entries(entryOf(dataSource, kSchemaFilesKey));
    for (std::string entry; std::getline(entries, entry, ',');) {
        const std::size_t equals = entry.find('=');
        if (equals == std::string::npos || equals == 0) continue;
        files.emplace_back(ZQSTRING(entry.substr(0, equals)), ZQSTRING(entry.substr(equals + 1)));
    }
    // An engine store's database keeps each schema in a file of its folder,
    // as the engine's own connections find them.
    const std::string folder = entryOf(dataSource, kStoreSchemaFolderKey);
    std::vector<std::string> schemas;
    if (DIR* dir = folder.empty() ? nullptr : opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir))
            if (const auto schema = storeSchemaOf(entry->d_name)) schemas.push_back(*schema);
        closedir(dir);
    }
    std::sort(schemas.begin(), schemas.end());
    for (const std::string& schema : schemas) files.emplace_back(ZQSTRING(schema), ZQSTRING(folder + "/" + schema + ".db"));
    return files;
}

ZQRC openAgentConnection(ZQOdbcConnect& connection, const ConnectRequest& request) {
    const ZQSTRING dataSource = dataSourceOf(request);
    ZQRC rc = connection.driverConnect(fullConnectString(request), dataSource);
    // SQLite attaches only outside a transaction: before manual commit.
    for (const auto& [schema, file] : schemaFiles(dataSource))
        if (rc == 0) rc = connection.attachSchemaFile(schema, file);
    if (rc == 0) rc = connection.connectOptionManual();
    if (rc != 0) (void)connection.disconnect();
    return rc;
}
