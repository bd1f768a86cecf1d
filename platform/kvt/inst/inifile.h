// The INI files of the CLI settings (cfg/kvtcli.ini) and, later, of the
// configuration profiles: "[section]" lines, "key=value" lines and ';'
// comment lines. One tolerant reader: LF or CR LF ends, blanks around a
// section name or a key ignored, values kept as written, lines without '=',
// lines longer than kMaxIniLine (unless the caller has long entries cut) and
// lines holding a NUL or a CR of their own skipped whole, and the first
// match wins. One writer through the safe writer, 0600: entries may hold a
// password.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kvt::inst {

inline constexpr size_t kMaxIniLine = 1024;

// What the reader does with an entry line longer than kMaxIniLine: skip it
// whole (the stores: their writer never writes one, and a cut value would
// be one that nobody wrote), or keep its key with the value cut on a
// character boundary to the line's room, the cut marked in the entry (a
// profile, outside input whose reader reports each cut).
enum class LongEntries { Skip, Cut };

struct IniEntry {
    std::string key;
    std::string value;
    size_t writtenLength = 0;  // the value's length in the file when the reader cut it, else 0
};

struct IniSection {
    std::string name;
    std::vector<IniEntry> entries;
};

class IniFile {
public:
    // The sections in file order (a name may come twice).
    const std::vector<IniSection>& sections() const { return m_sections; }

    // The value of the first `key` in the sections named `section` (names
    // and keys without regard to case), in file order.
    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    // The first section of that name, or null.
    const IniSection* section(std::string_view name) const;

    // Sets the first such key, else adds it to the first section of that
    // name, else adds the section at the end. Refused (SQLO_CALL_FAILED)
    // when the name, key or value could forge another line: CR, LF or NUL
    // anywhere, a section name with ']', a key that is empty, holds
    // '=' or starts with '[' or ';', or a line longer than kMaxIniLine.
    int32_t set(std::string_view section, std::string_view key, std::string_view value);
    // Removes every such key; false when there was none.
    bool removeKey(std::string_view section, std::string_view key);
    // Removes every section of that name; false when there was none.
    bool removeSection(std::string_view section);

    // Adds a section as read (the reader's own use).
    IniSection& addSection(std::string name);

private:
    std::vector<IniSection> m_sections;
};

// Reads the content tolerantly (never fails).
IniFile parseIni(std::string_view content, LongEntries longEntries = LongEntries::Skip);
// The file's text: each section, its "key=value" lines, LF ends.
std::string formatIni(const IniFile& file);

// Reads a file: SQLO_NOT_FOUND when it is missing, SQLO_CALL_FAILED when it
// is longer than 16 MB.
int32_t readIni(const std::string& path, IniFile& file, LongEntries longEntries = LongEntries::Skip);
// Replaces the file whole (0600).
int32_t writeIni(const std::string& path, const IniFile& file);
// Reads, changes and replaces the file under the safe writer's lock (a
// missing file starts empty); the change's code leaves the file untouched.
int32_t updateIni(const std::string& path, const std::function<int32_t(IniFile&)>& change);

// The CLI settings file of a level: 2 the instance's, cfg/kvtcli.ini of the
// current instance (or kvtcli.ini in the folder that KVTCLIINIPATH names);
// 1 the user's, the file KVT_USER_CLI_INI names (else .kvtcli.ini in the
// home folder). Answers 0, or why there is none.
enum CliSettingsLevel : int32_t { kCliUserLevel = 1, kCliInstanceLevel = 2 };
enum CliSettingsMissing : int32_t { kCliNoInstance = 1, kCliNoHome = 2, kCliNoSuchLevel = 3 };
int32_t cliSettingsPath(int32_t level, std::string& path);

}  // namespace kvt::inst
