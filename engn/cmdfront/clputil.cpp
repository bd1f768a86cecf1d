// Small utilities: product display names, strict number parsing, character
// removal, and files and functions under the install folder.
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "clpfront.h"
#include "kvtnumbers.h"
#include "sqlofile.h"
#include "sqloinst.h"
#include "sqlomod.h"
#include "sqlotext.h"

namespace {

// A product's name by the first letters of its id; every name keeps a
// leading 'Q' that the display drops.
struct ProductName {
    const char* id;
    size_t compared;
    const char* name;
};
constexpr ProductName kProducts[] = {
    {.id = "SQL01000", .compared = 8, .name = "QNolv DBM"},
    {.id = "SQL", .compared = 3, .name = "QKVT/2"},
    {.id = "DSN", .compared = 3, .name = "QKVT KWB"},
    {.id = "ZEV", .compared = 3, .name = "QPelmor"},
    {.id = "ARI", .compared = 3, .name = "QMerrow"},
};

struct ServerName {
    const char* type;
    const char* name;
};
constexpr ServerName kServers[] = {
    {.type = "QHV", .name = "QPelmor"},
    {.type = "QMERWO/YJ", .name = "QMerrow YJ"},
    {.type = "QMERWO/WXB", .name = "QMerrow WXB"},
    {.type = "QLU62SPM", .name = "QKVT SPM"},
};

const char* productName(const char* id) {
    for (const ProductName& p : kProducts)
        if (std::strncmp(id, p.id, p.compared) == 0) return p.name;
    return nullptr;
}

// The name of a server type starting with 'Q': from the table, else the
// type itself; either loses its 'Q' and is followed by the version (the
// banner passes "Q%s" to get "%s" and the version).
std::string serverName(const char* id, const char* type) {
    if (std::strcmp(type, "QKVT") == 0) return std::strlen(id) > 4 && id[4] > '4' ? "QKVT Tarvex" : "QKVT KWB";
    for (const ServerName& s : kServers)
        if (std::strcmp(type, s.type) == 0) return s.name;
    return type;
}

// The version of "PPPvvrrm": v.r.m without leading zeros, the version
// left out when it is 0. A tens digit is shown whenever it is not 0, so
// that version 10 and release 10 read as such.
std::string version(const char* id) {
    std::string text;
    if (id[3] != '0' || id[4] != '0') {
        if (id[3] != '0') text += id[3];
        text += id[4];
        text += '.';
    }
    if (id[5] != '0') text += id[5];
    text += id[6];
    text += '.';
    text += id[7];
    return text;
}

}  // namespace

void clp_format_prdid(const char* product_id, const char* server_type, char* out) {
    const std::string id(product_id, strnlen(product_id, 8));
    const bool typed = server_type && *server_type;
    std::string name;
    bool fromTable = false;
    if (!typed) {
        const char* n = productName(id.c_str());
        fromTable = n != nullptr;
        if (n) name = n + 1;
    } else if (server_type[0] != 'Q') {
        name = server_type;
    } else {
        name = serverName(id.c_str(), server_type).substr(1);
        fromTable = true;
    }
    std::string text = name.empty() ? "" : name + " ";
    if (!fromTable || id.size() < 8)
        text += id;
    else if (typed && sqlomcpi(id.c_str(), "SQL01011", 8) == 0)
        text += "1.1.0";
    else
        text += version(id.c_str());
    std::strcpy(out, text.c_str());
}

namespace {

// The shared rule: the layer's conversion `convert` reads the whole text in
// base 10 without a range error, and unless the value is 0, the text
// without its leading zeros equals the value printed with `pattern`.
template <typename Number, typename Convert>
int parseStrict(const char* text, Number* out, Convert convert, const char* pattern) {
    char* end = nullptr;
    errno = 0;
    const Number value = convert(text, &end, 10);
    if (errno == ERANGE || end == text || *end != '\0') return 0;
    if (value != 0) {
        const char* digits = text;
        while (*digits == '0') ++digits;
        char printed[32];
        std::snprintf(printed, sizeof printed, pattern, value);
        if (std::strcmp(digits, printed) != 0) return 0;
    }
    *out = value;
    return 1;
}

}  // namespace

int clp_parse_uint64(const char* text, uint64_t* out) {
    if (text[0] == '-') return 0;  // no sign, not even on a zero
    return parseStrict(text, out, ossStrToUint64, "%" PRIu64);
}

int clp_parse_int64(const char* text, int64_t* out) { return parseStrict(text, out, ossStrToSint64, "%" PRId64); }

int clp_parse_ulong(const char* text, uint32_t* out) {
    uint64_t value = 0;
    if (!clp_parse_uint64(text, &value) || value > UINT32_MAX) return 0;
    *out = static_cast<uint32_t>(value);
    return 1;
}

size_t clp_remove_char(char* buffer, size_t length, char character) {
    size_t kept = 0;
    for (size_t i = 0; i < length; ++i)
        if (buffer[i] != character) buffer[kept++] = buffer[i];
    return kept;
}

namespace {

// The install folder with a separator at its end into `folder`: 0, or the
// layer's code when it is unknown.
int installFolder(std::string& folder) {
    char path[SQLO_PATH_SIZE] = {};
    const int rc = sqloInstallPath(SQLO_THIS_INSTANCE, path);
    if (rc != 0) return rc;
    folder = path;
    if (folder.empty()) return SQLO_NO_INSTALL_PATH;
    if (folder.back() != '/' && folder.back() != '\\') folder += '/';
    return 0;
}

}  // namespace

int clp_install_file_exists(const char* relative_name) {
    std::string folder;
    if (installFolder(folder) != 0 || folder.size() + std::strlen(relative_name) >= kClpFileNameMax) return -1;
    SQLO_FHANDLE handle = -1;
    const int rc = sqloopenp((folder + relative_name).c_str(), SQLO_OPEN_READ, 0, &handle);
    if (rc == 0) sqloclose(handle);
    return rc == SQLO_NOT_FOUND || rc == SQLO_PATH_NOT_FOUND ? 0 : 1;
}

int clp_load_function(const char* library_name, const char* function_name, void** address_out) {
    // Only a library of the install is loaded: without an install folder the
    // layer would look on the system's library path.
    std::string folder;
    if (const int rc = installFolder(folder); rc != 0) return rc;
    SQLO_MODULE module{};
    std::snprintf(module.name, sizeof module.name, "%s", library_name);
    // Libraries live in the install's lib/ folder here, programs in bin/.
    int rc = sqloLoadModule(&module, (folder + "lib/").c_str(), 0);
    if (rc == 0) rc = sqloResolveAddress(0, &module, function_name, address_out);
    return rc;
}
