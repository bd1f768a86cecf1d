// The parameter table (params.def) and the two configuration files built
// on it: dbm.cfg, the database manager's configuration of an instance, and
// db.cfg, the configuration of one database. A file is one 4096-byte block:
// a 16-byte header (an 8-byte mark naming the scope, the format version as a
// 16-bit word, zeros), each parameter at its table offset in little-endian
// order, and the CRC-32 (zlib) of the first 4092 bytes at offset 4092. The
// block is complete in itself: a backup carries it as it stands and a
// restore writes it back. A file of another size, another mark, a CRC that
// does not match or a value that no set could have stored (a number out of
// its range, a FLOAT that is not finite, a text that is not one terminated
// line of UTF-8, an unknown list code) is refused with SQLF_CFG_NOT_VALID,
// never read as defaults.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kvt::inst {

enum class ConfigScope { DatabaseManager, Database };
enum class ParamType { U16, S16, S32, S64, FLOAT, TEXT, LIST };
enum class ParamAccess { UPDATABLE, READONLY, WRITEONLY };

// The tokens as named constants (SQLF_KTN_DIAGPATH, SQLF_DBTN_CODEPAGE, ...).
enum ParamToken : int {
#define KVT_PARAM(constant, name, token, scope, type, size, min, max, values, dflt, access, offset, users) \
    constant = token,
#include "params.def"
#undef KVT_PARAM
};

struct ParamInfo {
    const char* name;
    int token;
    ConfigScope scope;
    ParamType type;
    uint32_t size;        // bytes in the block
    int64_t min;
    int64_t max;          // numbers: the range; TEXT: the longest text; LIST: the most codes
    const char* values;   // "OFF=0,ON=1": names a number or a list code may be written as
    const char* defaultValue;
    ParamAccess access;
    uint32_t offset;
    const char* usedBy;
};

inline constexpr size_t kConfigSize = 4096;
inline constexpr size_t kConfigCrcOffset = 4092;
inline constexpr size_t kConfigHeaderSize = 16;

// Every parameter of a scope, in table order.
std::vector<const ParamInfo*> paramsOf(ConfigScope scope);
// A parameter by its keyword (without regard to case) or by its token; null
// when the scope has none.
const ParamInfo* findParam(ConfigScope scope, std::string_view name);
const ParamInfo* findParam(ConfigScope scope, int token);

// A configuration in memory: the 4096-byte block.
class ConfigBlock {
public:
    // A block of the scope's defaults.
    explicit ConfigBlock(ConfigScope scope);

    // Takes a block as a file or a backup holds it: SQLF_CFG_NOT_VALID when
    // its size is not 4096, its mark is not the scope's, its CRC does not
    // match or a value is not one that set() could store.
    static int32_t fromBytes(ConfigScope scope, const void* data, size_t size, ConfigBlock& block);
    // The block with its CRC, as a file holds it.
    std::array<uint8_t, kConfigSize> bytes() const;
    ConfigScope scope() const { return m_scope; }

    // A parameter's value as text: numbers in decimal (a value with a name
    // in the table's values as that name), FLOAT as "%g", a LIST as its
    // names joined by ", ". SQLF_PARM_UNKNOWN for a parameter not of this
    // scope and for a WRITEONLY one, which is never read back.
    int32_t get(std::string_view name, std::string& value) const;
    int32_t get(int token, std::string& value) const;
    // Every parameter of the scope that can be read, in table order, as
    // keyword and text.
    std::vector<std::pair<std::string, std::string>> values() const;
    // Sets parameters from keyword and text pairs, all or none: the first
    // refused one's code leaves the block as it was.
    int32_t setAll(const std::vector<std::pair<std::string, std::string>>& values, bool internal = false);
    // Sets a parameter from text, checked against its type and range:
    // SQLF_PARM_UNKNOWN, SQLF_PARM_VALUE_NOT_VALID, or SQLF_PARM_READ_ONLY
    // for a READONLY one unless `internal` (the engine's own updates).
    int32_t set(std::string_view name, std::string_view value, bool internal = false);
    int32_t set(int token, std::string_view value, bool internal = false);

    // A value in its binary form, as the calls by token pass it: `size`
    // must be the parameter's (2, 4 or 8 bytes; a TEXT or LIST buffer of at
    // least its size). The set checks the range as set() does.
    int32_t getBinary(int token, void* buffer, size_t size) const;
    int32_t setBinary(int token, const void* value, size_t size, bool internal = false);

private:
    int32_t getInfo(const ParamInfo& info, std::string& value) const;
    int32_t setInfo(const ParamInfo& info, std::string_view value, bool internal);
    int32_t store(const ParamInfo& info, int64_t number);
    int64_t load(const ParamInfo& info) const;

    ConfigScope m_scope;
    std::array<uint8_t, kConfigSize> m_block{};
};

// The file's mode: db.cfg holds a password parameter and is the owner's
// alone; dbm.cfg is readable by the group.
uint32_t configFileMode(ConfigScope scope);

// Reads a configuration file (SQLO_NOT_FOUND when missing, SQLF_CFG_NOT_VALID),
// at most a block's bytes, never through a link and never blocking:
// SQLO_ACCESS_DENIED for a link or anything but a regular file.
int32_t readConfig(const std::string& path, ConfigScope scope, ConfigBlock& block);
// Writes a block whole through the safe writer.
int32_t writeConfig(const std::string& path, const ConfigBlock& block);
// Writes a block of the scope's defaults.
int32_t writeDefaultConfig(const std::string& path, ConfigScope scope);
// The database parameter that holds a database's seed (DB_LOG_VALUE): made
// with the database, carried by its backup images, compared by a restore.
inline constexpr int kDatabaseSeedToken = 1002;
// Writes a new database's block: the defaults and a seed of its own.
int32_t writeNewDatabaseConfig(const std::string& path);
// Reads, changes and replaces a configuration file under the safe writer's
// lock, so that two processes changing parameters lose neither change; the
// change's code, when not 0, leaves the file untouched. A missing or
// refused file is its code.
int32_t updateConfig(const std::string& path, ConfigScope scope, const std::function<int32_t(ConfigBlock&)>& change);

}  // namespace kvt::inst
