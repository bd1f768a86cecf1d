#include "dirstore.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <functional>
#include <optional>

#include "filetext.h"
#include "kvtnumbers.h"
#include "safewriter.h"

namespace kvt::inst {

namespace {

constexpr size_t kMaxFile = 64 * 1024 * 1024;
constexpr uint32_t kDirectoryMode = 0600;
constexpr std::string_view kHeaderStem = "# kvt directory ";
constexpr std::string_view kHeader = "# kvt directory 1";

// A field of a schema: a text of at most `width` characters, or a number
// from `min` to `max`.
struct Field {
    const char* name;
    size_t width;      // 0: a number
    long min = 0;
    long max = 0;
};

// The node directories: the entry, the detail fields of its protocol (0 LU,
// 1 NetBIOS, 2 APPN, 3 TCP/IP, 4 CPIC, 5 IPX/SPX, 6 LOCAL, 7 NPIPE; 153
// none) and the remote system's description.
const Field kNodeFields[] = {
    {"name", 8},          {"comment", 30},       {"protocol", 0, 0, 255}, {"flags", 0, 0, 255},
    {"security", 0, 0, 65535},                   {"localLu", 8},          {"partnerLu", 8},
    {"mode", 8},          {"tpName", 64},        {"changePasswordLu", 8}, {"lanAddress", 12},
    {"adapter", 0, 0, 65535},                    {"netbiosName", 8},      {"networkId", 8},
    {"symbolicDestination", 8},                  {"host", 255},           {"service", 14},
    {"fileServer", 48},   {"objectName", 48},    {"instance", 8},         {"computer", 15},
    {"system", 21},       {"remoteInstance", 8}, {"osType", 0, 0, 65535}, {"nodeType", 1},
    {"ldap", 0, 0, 1},
};

// The database directories: the system one (databases.dir) and a node's
// local one. The folder is the database's folder on its node, which can
// be longer than an engine path field, so it takes a whole path.
const Field kDatabaseFields[] = {
    {"alias", 8},          {"database", 8},      {"longName", 18},           {"path", 255},
    {"internalName", 8},   {"node", 8},          {"gatewayNode", 8},         {"codepage", 0, -32768, 32767},
    {"type", 1},           {"dbType", 20},       {"comment", 30},            {"authentication", 0, 0, 65535},
    {"principal", 1024},   {"catalogNode", 0, -1, 999},                      {"nodeNumber", 0, -1, 999},
    {"globalName", 255},   {"ar", 8},            {"targetDatabase", 18},     {"parameters", 512},
    {"dcsComment", 30},    {"ldap", 0, 0, 1},
};

// A node's local database directory: the databases whose folders lie on
// that path, as the system directory's indirect entries name them.
const Field kLocalDatabaseFields[] = {
    {"alias", 8},          {"database", 8},      {"longName", 18},           {"internalName", 8},
    {"type", 1},           {"dbType", 20},       {"comment", 30},            {"codepage", 0, -32768, 32767},
    {"authentication", 0, 0, 65535},             {"catalogNode", 0, -1, 999}, {"nodeNumber", 0, -1, 999},
};

const Field kDcsFields[] = {
    {"name", 8}, {"targetDatabase", 18}, {"ar", 32}, {"parameters", 512}, {"comment", 30}, {"release", 0, 0, 65535},
};

template <size_t N>
std::pair<const Field*, size_t> span(const Field (&fields)[N]) {
    return {fields, N};
}

std::pair<const Field*, size_t> schemaOf(DirectoryKind kind) {
    switch (kind) {
        case DirectoryKind::Database: return span(kDatabaseFields);
        case DirectoryKind::Dcs: return span(kDcsFields);
        case DirectoryKind::LocalDatabase: return span(kLocalDatabaseFields);
        default: return span(kNodeFields);
    }
}

const Field* fieldOf(DirectoryKind kind, std::string_view name) {
    auto [fields, count] = schemaOf(kind);
    for (size_t i = 0; i < count; ++i)
        if (name == fields[i].name) return &fields[i];
    return nullptr;
}

bool equalNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (std::toupper(x) != std::toupper(y)) return false;
    }
    return true;
}

std::optional<long> number(std::string_view text) {
    std::string digits(text);
    if (digits.empty() || digits.size() > 12) return std::nullopt;
    size_t at = digits[0] == '-' ? 1 : 0;
    if (at == digits.size()) return std::nullopt;
    for (size_t i = at; i < digits.size(); ++i)
        if (digits[i] < '0' || digits[i] > '9') return std::nullopt;
    return std::stol(digits);
}

std::string escape(std::string_view text) {
    std::string out;
    for (char c : text) {
        unsigned char u = static_cast<unsigned char>(c);
        if (c == '%' || c == ';' || c == '=' || u < 0x20 || u == 0x7F) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", u);
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<std::string> unescape(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size()) return std::nullopt;  // a '%' needs two hex digits
        auto hex = [](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            return -1;
        };
        int high = hex(text[i + 1]), low = hex(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

std::string formatEntry(const DirEntry& entry) {
    std::string line;
    for (const auto& [name, value] : entry.fields()) {
        if (!line.empty()) line += ';';
        line += name + "=" + escape(value);
    }
    return line;
}

std::optional<DirEntry> parseEntry(std::string_view line) {
    DirEntry entry;
    for (size_t at = 0; at <= line.size();) {
        size_t end = line.find(';', at);
        if (end == std::string_view::npos) end = line.size();
        std::string_view pair = line.substr(at, end - at);
        size_t equals = pair.find('=');
        if (equals == std::string_view::npos || equals == 0) return std::nullopt;
        std::optional<std::string> value = unescape(pair.substr(equals + 1));
        if (!value || entry.has(pair.substr(0, equals))) return std::nullopt;
        entry.set(pair.substr(0, equals), *value);
        at = end + 1;
    }
    return entry;
}

// Reads the file under its lock, lets `change` edit the entries and writes
// them back; the change's code leaves the file as it was.
int32_t changeDirectory(const std::string& path, DirectoryKind kind,
                        const std::function<int32_t(std::vector<DirEntry>&)>& change) {
    return kvt::safeRewrite(path.c_str(), kDirectoryMode, kMaxFile, [&](std::string& content) -> int {
        std::vector<DirEntry> entries;
        if (int32_t rc = parseDirectory(content, kind, entries)) return rc;
        if (int32_t rc = change(entries)) return rc;
        content = formatDirectory(entries);
        return 0;
    });
}

std::vector<DirEntry>::iterator byName(std::vector<DirEntry>& entries, DirectoryKind kind, std::string_view name) {
    for (auto it = entries.begin(); it != entries.end(); ++it)
        if (equalNoCase(it->get(keyField(kind)), name)) return it;
    return entries.end();
}

}  // namespace

int32_t parseDirectory(std::string_view content, DirectoryKind kind, std::vector<DirEntry>& entries) {
    entries.clear();
    for (size_t at = 0; at < content.size();) {
        size_t end = content.find('\n', at);
        if (end == std::string_view::npos) end = content.size();
        std::string_view line = content.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // A file of another format version is not read as this one.
        if (line.substr(0, kHeaderStem.size()) == kHeaderStem && line != kHeader) {
            entries.clear();
            return SQLE_DIR_FILE_NOT_VALID;
        }
        if (line.empty() || line[0] == '#') continue;
        std::optional<DirEntry> entry = parseEntry(line);
        if (!entry || checkEntry(kind, *entry) != 0) {
            entries.clear();
            return SQLE_DIR_FILE_NOT_VALID;
        }
        entries.push_back(std::move(*entry));
    }
    return 0;
}

std::string formatDirectory(const std::vector<DirEntry>& entries) {
    std::string content(kHeader);
    content += '\n';
    for (const DirEntry& entry : entries) content += formatEntry(entry) + "\n";
    return content;
}

std::string DirEntry::get(std::string_view field) const {
    for (const auto& [name, value] : m_fields)
        if (name == field) return value;
    return {};
}

bool DirEntry::has(std::string_view field) const {
    for (const auto& [name, value] : m_fields)
        if (name == field) return true;
    return false;
}

void DirEntry::set(std::string_view field, std::string_view value) {
    for (auto& [name, old] : m_fields)
        if (name == field) {
            old = value;
            return;
        }
    m_fields.emplace_back(std::string(field), std::string(value));
}

const char* keyField(DirectoryKind kind) {
    return kind == DirectoryKind::Database || kind == DirectoryKind::LocalDatabase ? "alias" : "name";
}

int32_t checkEntry(DirectoryKind kind, const DirEntry& entry, std::string* why) {
    auto fail = [&](const std::string& field) {
        if (why) *why = field;
        return SQLO_CALL_FAILED;
    };
    if (entry.get(keyField(kind)).empty()) return fail(keyField(kind));
    for (const auto& [name, value] : entry.fields()) {
        const Field* field = fieldOf(kind, name);
        if (!field) return fail(name);
        // A line end or NUL would end the entry early or forge another one.
        if (!isLineSafe(value)) return fail(name);
        if (field->width) {
            if (value.size() > field->width) return fail(name);
        } else {
            std::optional<long> n = number(value);
            if (!n || *n < field->min || *n > field->max) return fail(name);
        }
    }
    return 0;
}

int32_t scanDirectory(const std::string& path, DirectoryKind kind, std::vector<DirEntry>& entries) {
    entries.clear();
    std::string content;
    int32_t rc = readWholeFile(path, kMaxFile, content);
    if (rc == SQLO_CALL_FAILED) return SQLE_DIR_FILE_NOT_VALID;
    if (rc) return rc;
    return parseDirectory(content, kind, entries);
}

int32_t addEntry(const std::string& path, DirectoryKind kind, const DirEntry& entry) {
    if (int32_t rc = checkEntry(kind, entry)) return rc;
    return changeDirectory(path, kind, [&](std::vector<DirEntry>& entries) -> int32_t {
        if (byName(entries, kind, entry.get(keyField(kind))) != entries.end()) return SQLE_DIR_ENTRY_EXISTS;
        entries.push_back(entry);
        return 0;
    });
}

int32_t replaceEntry(const std::string& path, DirectoryKind kind, const DirEntry& entry) {
    if (int32_t rc = checkEntry(kind, entry)) return rc;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return SQLE_DIR_ENTRY_NOT_FOUND;
    return changeDirectory(path, kind, [&](std::vector<DirEntry>& entries) -> int32_t {
        auto it = byName(entries, kind, entry.get(keyField(kind)));
        if (it == entries.end()) return SQLE_DIR_ENTRY_NOT_FOUND;
        *it = entry;
        return 0;
    });
}

int32_t removeEntry(const std::string& path, DirectoryKind kind, std::string_view name) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return SQLE_DIR_ENTRY_NOT_FOUND;
    return changeDirectory(path, kind, [&](std::vector<DirEntry>& entries) -> int32_t {
        auto it = byName(entries, kind, name);
        if (it == entries.end()) return SQLE_DIR_ENTRY_NOT_FOUND;
        entries.erase(it);
        return 0;
    });
}

int32_t removeEntries(const std::string& path, DirectoryKind kind, const std::function<bool(const DirEntry&)>& drop) {
    return changeDirectory(path, kind, [&](std::vector<DirEntry>& entries) -> int32_t {
        std::erase_if(entries, drop);
        return 0;
    });
}

int32_t findEntry(const std::string& path, DirectoryKind kind, std::string_view name, DirEntry& entry) {
    std::vector<DirEntry> entries;
    if (int32_t rc = scanDirectory(path, kind, entries)) return rc;
    auto it = byName(entries, kind, name);
    if (it == entries.end()) return SQLE_DIR_ENTRY_NOT_FOUND;
    entry = *it;
    return 0;
}

}  // namespace kvt::inst
