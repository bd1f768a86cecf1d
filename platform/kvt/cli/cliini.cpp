// The CLI settings calls over the INI files of kvt_inst.
#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

#include "inifile.h"
#include "kvtcliini.h"
#include "kvtexport.h"
#include "kvtnumbers.h"

namespace {

using kvt::inst::IniFile;
using kvt::inst::IniSection;

int fileOf(int level, kvt::inst::IniFile& file) {
    std::string path;
    if (kvt::inst::cliSettingsPath(level, path) != 0) return KVTCLI_INI_NO_FILE;
    const int32_t rc = kvt::inst::readIni(path, file);
    if (rc == SQLO_NOT_FOUND) file = IniFile{};
    return rc == SQLO_NOT_FOUND ? 0 : rc;
}

// Texts each ended by a zero, the list by an empty one, within `size`.
int putList(const std::vector<std::string>& texts, char* buffer, size_t size) {
    size_t at = 0;
    for (const std::string& t : texts) {
        if (at + t.size() + 2 > size) return KVTCLI_INI_SMALL;
        std::memcpy(buffer + at, t.c_str(), t.size() + 1);
        at += t.size() + 1;
    }
    if (at + 1 > size) return KVTCLI_INI_SMALL;
    buffer[at] = '\0';
    return 0;
}

int putText(const std::string& text, char* buffer, size_t size) {
    if (text.size() + 1 > size) return KVTCLI_INI_SMALL;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return 0;
}

void addSections(const IniFile& file, std::vector<std::string>& names) {
    for (const IniSection& s : file.sections()) {
        bool seen = false;
        for (const std::string& n : names) seen = seen || strcasecmp(n.c_str(), s.name.c_str()) == 0;
        if (!seen) names.push_back(s.name);
    }
}

}  // namespace

extern "C" KVT_EXPORT int CLI_iniWriteStrNew(const char* file, const char* section, const char* keyword,
                                             const char* value, int, int level) {
    if (!file || !section || !keyword || !value || !*section || !*keyword) return KVTCLI_INI_REFUSED;
    std::string path;
    if (kvt::inst::cliSettingsPath(level, path) != 0) return KVTCLI_INI_NO_FILE;
    return kvt::inst::updateIni(path, [&](IniFile& ini) -> int32_t {
        if (*value == '\0') {
            ini.removeKey(section, keyword);
            return 0;
        }
        return ini.set(section, keyword, value) == 0 ? 0 : KVTCLI_INI_REFUSED;
    });
}

extern "C" KVT_EXPORT int CLI_iniReadStrNew(const char*, const char* section, const char* keyword, char* buffer,
                                            size_t size, const char* default_text, int, int* level, int* user_count) {
    if (!buffer || size == 0) return KVTCLI_INI_REFUSED;
    const int asked = level ? *level : 0;
    IniFile user, instance;
    if (asked != 2)
        if (int rc = fileOf(1, user)) return rc;
    if (asked != 1)
        if (int rc = fileOf(2, instance)) {
            if (asked == 2 || rc != KVTCLI_INI_NO_FILE) return rc;
            instance = IniFile{};  // both levels asked, and no instance: the user's alone
        }
    if (!section) {
        std::vector<std::string> names;
        addSections(user, names);
        if (user_count) *user_count = static_cast<int>(names.size());
        addSections(instance, names);
        return putList(names, buffer, size);
    }
    const IniSection* found = user.section(section);
    if (!found) found = instance.section(section);
    if (!keyword) {
        std::vector<std::string> keys;
        if (found)
            for (const auto& e : found->entries) keys.push_back(e.key);
        return putList(keys, buffer, size);
    }
    const IniFile& holder = user.section(section) ? user : instance;
    const std::optional<std::string> v = holder.value(section, keyword);
    return putText(v ? *v : (default_text ? default_text : ""), buffer, size);
}
