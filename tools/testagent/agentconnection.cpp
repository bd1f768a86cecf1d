#include "agentconnection.h"

#include <odbcinst.h>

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

std::vector<std::pair<ZQSTRING, ZQSTRING>> schemaFiles(const ZQSTRING& dataSource) {
    char value[4096] = {};
    SQLGetPrivateProfileString(dataSource.toAscii().c_str(), kSchemaFilesKey, "", value, sizeof value,
                               "odbc.ini");
    std::vector<std::pair<ZQSTRING, ZQSTRING>> files;
    std::istringstream entries(value);
    for (std::string entry; std::getline(entries, entry, ',');) {
        const std::size_t equals = entry.find('=');
        if (equals == std::string::npos || equals == 0) continue;
        files.emplace_back(ZQSTRING(entry.substr(0, equals)), ZQSTRING(entry.substr(equals + 1)));
    }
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
