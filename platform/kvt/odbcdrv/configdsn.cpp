// ConfigDSN of the product's ODBC driver entry. unixODBC's
// SQLConfigDataSource sets the user or system mode and calls it with the
// user form of the request; the system forms are taken as well. The
// attributes are "KEY=value" texts, each ended by a zero, the list by an
// empty one; DSN names the source. A name or value that could forge a line
// of odbc.ini is refused, so that no request writes more than its source.
#include <odbcinst.h>
#include <strings.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr BOOL kDone = 1, kFailed = 0;

using Attributes = std::vector<std::pair<std::string, std::string>>;

constexpr size_t kAttributesMax = 64 * 1024;

bool safeText(const std::string& text, bool name) {
    for (char c : text)
        if (c == '\n' || c == '\r' || (name && (c == '[' || c == ']' || c == '=' || c == ';'))) return false;
    return !name || !text.empty();
}

// The attribute list, or false when it is not one.
bool readAttributes(LPCSTR list, Attributes& out) {
    if (!list) return true;
    size_t total = 0;
    for (const char* at = list; *at; at += std::strlen(at) + 1) {
        total += std::strlen(at) + 1;
        if (total > kAttributesMax) return false;
        const std::string item = at;
        const size_t equal = item.find('=');
        if (equal == std::string::npos) return false;
        std::string key = item.substr(0, equal), value = item.substr(equal + 1);
        if (!safeText(key, true) || !safeText(value, false)) return false;
        out.emplace_back(std::move(key), std::move(value));
    }
    return true;
}

BOOL refuse(const char* why) {
    SQLPostInstallerError(ODBC_ERROR_INVALID_KEYWORD_VALUE, why);
    return kFailed;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) BOOL INSTAPI ConfigDSN(HWND, WORD request, LPCSTR driver,
                                                                        LPCSTR attributes) {
    Attributes list;
    if (!readAttributes(attributes, list)) return refuse("the attributes are not KEY=value texts that a line can hold");
    std::string dsn;
    for (const auto& [key, value] : list)
        if (strcasecmp(key.c_str(), "DSN") == 0) dsn = value;
    if (!safeText(dsn, true)) return refuse("no data source name, or one that a section cannot hold");
    switch (request) {
    case ODBC_ADD_DSN:
    case ODBC_ADD_SYS_DSN:
        if (!driver || !safeText(driver, false)) return refuse("no driver");
        if (!SQLWriteDSNToIni(dsn.c_str(), driver)) return kFailed;
        [[fallthrough]];
    case ODBC_CONFIG_DSN:
    case ODBC_CONFIG_SYS_DSN:
        for (const auto& [key, value] : list)
            if (strcasecmp(key.c_str(), "DSN") != 0 &&
                !SQLWritePrivateProfileString(dsn.c_str(), key.c_str(), value.c_str(), "ODBC.INI"))
                return kFailed;
        return kDone;
    case ODBC_REMOVE_DSN:
    case ODBC_REMOVE_SYS_DSN: return SQLRemoveDSNFromIni(dsn.c_str());
    default: SQLPostInstallerError(ODBC_ERROR_INVALID_REQUEST_TYPE, "unknown request"); return kFailed;
    }
}
