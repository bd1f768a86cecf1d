#include "inifile.h"

#include <cctype>
#include <cstdlib>

#include "catalogue.h"
#include "filetext.h"
#include "instlayout.h"
#include "kvtnumbers.h"
#include "safewriter.h"

namespace kvt::inst {

namespace {

constexpr size_t kMaxFile = 16 * 1024 * 1024;
constexpr uint32_t kIniMode = 0600;

bool equalNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string_view trim(std::string_view text) {
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

bool isSectionName(std::string_view name) {
    return isLineSafe(name) && name.find(']') == std::string_view::npos && trim(name) == name &&
           name.size() + 2 <= kMaxIniLine;
}

bool isKey(std::string_view key) {
    return !key.empty() && isLineSafe(key) && key.find('=') == std::string_view::npos && key[0] != '[' &&
           key[0] != ';' && trim(key) == key;
}

}  // namespace

const IniSection* IniFile::section(std::string_view name) const {
    for (const IniSection& s : m_sections)
        if (equalNoCase(s.name, name)) return &s;
    return nullptr;
}

std::optional<std::string> IniFile::value(std::string_view section, std::string_view key) const {
    for (const IniSection& s : m_sections) {
        if (!equalNoCase(s.name, section)) continue;
        for (const IniEntry& entry : s.entries)
            if (equalNoCase(entry.key, key)) return entry.value;
    }
    return std::nullopt;
}

int32_t IniFile::set(std::string_view section, std::string_view key, std::string_view value) {
    if (!isSectionName(section) || !isKey(key) || !isLineSafe(value) ||
        key.size() + 1 + value.size() > kMaxIniLine)
        return SQLO_CALL_FAILED;
    IniSection* first = nullptr;
    for (IniSection& s : m_sections) {
        if (!equalNoCase(s.name, section)) continue;
        if (!first) first = &s;
        for (IniEntry& entry : s.entries)
            if (equalNoCase(entry.key, key)) {
                entry.value = value;
                return 0;
            }
    }
    if (!first) first = &addSection(std::string(section));
    first->entries.push_back({std::string(key), std::string(value)});
    return 0;
}

bool IniFile::removeKey(std::string_view section, std::string_view key) {
    bool removed = false;
    for (IniSection& s : m_sections) {
        if (!equalNoCase(s.name, section)) continue;
        std::erase_if(s.entries, [&](const IniEntry& entry) {
            bool match = equalNoCase(entry.key, key);
            removed = removed || match;
            return match;
        });
    }
    return removed;
}

bool IniFile::removeSection(std::string_view section) {
    return std::erase_if(m_sections, [&](const IniSection& s) { return equalNoCase(s.name, section); }) > 0;
}

IniSection& IniFile::addSection(std::string name) {
    m_sections.push_back({std::move(name), {}});
    return m_sections.back();
}

IniFile parseIni(std::string_view content, LongEntries longEntries) {
    IniFile file;
    IniSection* current = nullptr;  // keys before the first section belong to none
    for (size_t at = 0; at < content.size();) {
        size_t end = content.find('\n', at);
        if (end == std::string_view::npos) end = content.size();
        std::string_view line = content.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // A line with a NUL or a CR of its own is skipped whole: other
        // readers take it as an end, and no writer can write it back as
        // read. So is an over-long line, unless the caller has entries cut:
        // then only its value is cut (its tail never becomes a line).
        if (line.find_first_of(std::string_view("\r\0", 2)) != std::string_view::npos) continue;
        const bool overLong = line.size() > kMaxIniLine;
        if (overLong && longEntries == LongEntries::Skip) continue;
        std::string_view text = trim(line);
        if (text.empty() || text[0] == ';') continue;
        if (text[0] == '[') {
            if (overLong) {
                current = nullptr;  // a header that cannot be read: its keys belong to no section
                continue;
            }
            size_t close = text.find(']');
            if (close == std::string_view::npos) {
                current = nullptr;  // a broken header: its keys belong to no section
                continue;
            }
            current = &file.addSection(std::string(trim(text.substr(1, close - 1))));
            continue;
        }
        size_t equals = line.find('=');
        if (!current || equals == std::string_view::npos || equals >= kMaxIniLine) continue;
        std::string_view key = trim(line.substr(0, equals));
        if (key.empty()) continue;
        IniEntry entry{std::string(key), std::string(line.substr(equals + 1))};
        if (overLong) {
            entry.writtenLength = entry.value.size();
            cutUtf8(entry.value, kMaxIniLine - equals - 1);
        }
        current->entries.push_back(std::move(entry));
    }
    return file;
}

std::string formatIni(const IniFile& file) {
    std::string content;
    for (const IniSection& s : file.sections()) {
        if (!content.empty()) content += '\n';
        content += "[" + s.name + "]\n";
        for (const IniEntry& entry : s.entries) content += entry.key + "=" + entry.value + "\n";
    }
    return content;
}

int32_t readIni(const std::string& path, IniFile& file, LongEntries longEntries) {
    std::string content;
    if (int32_t rc = readWholeFile(path, kMaxFile, content)) return rc;
    file = parseIni(content, longEntries);
    return 0;
}

int32_t writeIni(const std::string& path, const IniFile& file) {
    // Sections and entries made by set() are safe; ones added by hand are
    // checked here the same way.
    for (const IniSection& s : file.sections()) {
        if (!isSectionName(s.name)) return SQLO_CALL_FAILED;
        for (const IniEntry& entry : s.entries)
            if (!isKey(entry.key) || !isLineSafe(entry.value) ||
                entry.key.size() + 1 + entry.value.size() > kMaxIniLine)
                return SQLO_CALL_FAILED;
    }
    std::string content = formatIni(file);
    return kvtSafeWrite(path.c_str(), content.data(), content.size(), kIniMode);
}

int32_t updateIni(const std::string& path, const std::function<int32_t(IniFile&)>& change) {
    return kvt::safeRewrite(path.c_str(), kIniMode, kMaxFile, [&](std::string& content) -> int {
        IniFile file = parseIni(content);
        if (int32_t rc = change(file)) return rc;
        for (const IniSection& s : file.sections())
            if (!isSectionName(s.name)) return SQLO_CALL_FAILED;
        content = formatIni(file);
        return 0;
    });
}

int32_t cliSettingsPath(int32_t level, std::string& path) {
    constexpr const char* kName = "kvtcli.ini";
    const auto environment = [](const char* name) -> std::string {
        const char* value = std::getenv(name);
        return value ? value : "";
    };
    if (level == kCliInstanceLevel) {
        if (const std::string folder = environment("KVTCLIINIPATH"); !folder.empty()) {
            path = folder + "/" + kName;
            return 0;
        }
        std::optional<InstanceLayout> layout;
        if (InstanceLayout::named("", layout) != 0) return kCliNoInstance;
        path = layout->cliIni();
        return 0;
    }
    if (level != kCliUserLevel) return kCliNoSuchLevel;
    path = environment("KVT_USER_CLI_INI");
    if (path.empty()) {
        const std::string home = environment("HOME");
        if (home.empty()) return kCliNoHome;
        path = home + "/." + kName;
    }
    return 0;
}

}  // namespace kvt::inst
