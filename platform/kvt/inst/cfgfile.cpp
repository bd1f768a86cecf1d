/*
 * Keeps the configuration of an instance or a database in one fixed-size block and moves it
 * between memory, text and file. A static table gives each parameter's place, type, range and
 * value names, and the conversions and checks in both directions go by it. Readers take a file
 * through ConfigBlock::fromBytes, which accepts a block only when its mark, checksum, version and
 * stored values all pass. Setters check a value before they touch its field, and the checksum is
 * made only when bytes() produces the image to write. updateConfig puts reading, changing and
 * rewriting into one safeRewrite call.
 */
#include "cfgfile.h"

#include <sys/stat.h>
#include <zlib.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <random>

#include "filetext.h"
#include "kvtnumbers.h"
#include "safewriter.h"
#include "sqlotext.h"

namespace kvt::inst {

namespace {

// Short words for the rows of params.def. They are undefined right after the table, because the
// code below spells out names such as ParamType::TEXT, which the macros would rewrite.
#define DBM ConfigScope::DatabaseManager
#define DB ConfigScope::Database
#define U16 ParamType::U16
#define S16 ParamType::S16
#define S32 ParamType::S32
#define S64 ParamType::S64
#define FLOAT ParamType::FLOAT
#define TEXT ParamType::TEXT
#define LIST ParamType::LIST
#define UPDATABLE ParamAccess::UPDATABLE
#define READONLY ParamAccess::READONLY
#define WRITEONLY ParamAccess::WRITEONLY

// One row a parameter, filled by position, so the order in the braces must match the members of
// ParamInfo. The row order is also the order in which paramsOf and values() list the parameters.
const ParamInfo kParams[] = {
#define KVT_PARAM(constant, name, token, scope, type, size, min, max, values, dflt, access, offset, users) \
    {name, token, scope, type, size, min, max, values, dflt, access, offset, users},
#include "params.def"
#undef KVT_PARAM
};

#undef DBM
#undef DB
#undef U16
#undef S16
#undef S32
#undef S64
#undef FLOAT
#undef TEXT
#undef LIST
#undef UPDATABLE
#undef READONLY
#undef WRITEONLY

// Exactly 8 characters with no terminating zero: compare and copy them with a length of 8, never
// as strings. The mark takes bytes 0 to 7 of the block and the format version bytes 8 and 9.
constexpr char kDbmMark[8] = {'K', 'V', 'T', 'D', 'B', 'M', 'C', 'F'};
constexpr char kDbMark[8] = {'K', 'V', 'T', 'D', 'B', 'C', 'F', 'G'};
constexpr uint16_t kFormatVersion = 1;

const char* markOf(ConfigScope scope) { return scope == ConfigScope::DatabaseManager ? kDbmMark : kDbMark; }

// Stores the low byte first whatever the machine's order, so 0x0102 in 2 bytes becomes 02 01.
// Higher bytes are dropped: a negative number arrives as its two's complement, and -1 in 2 bytes
// is FF FF.
void putLittle(uint8_t* at, uint64_t value, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// The result is not sign-extended: FF FF reads as 65535. numberAt casts it to the signed type
// where the parameter has one. `bytes` may be 8 at most.
uint64_t getLittle(const uint8_t* at, size_t bytes) {
    uint64_t value = 0;
    for (size_t i = 0; i < bytes; ++i) value |= static_cast<uint64_t>(at[i]) << (8 * i);
    return value;
}

// Covers only the bytes before kConfigCrcOffset, so the stored checksum is never part of its own
// input.
uint32_t crcOf(const uint8_t* block) {
    return static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), block, static_cast<uInt>(kConfigCrcOffset)));
}

// Folds only the ASCII letters and uses no locale; all other bytes, those of longer UTF-8
// characters included, must match exactly.
bool equalNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

// The names of a parameter's values: "OFF=0,ON=1".
std::vector<std::pair<std::string, int64_t>> namedValues(const ParamInfo& info) {
    std::vector<std::pair<std::string, int64_t>> names;
    std::string_view text = info.values;
    while (!text.empty()) {
        // For the last item `comma` is npos, so substr takes the rest and the text then becomes
        // empty, which ends the loop. "OFF=0,ON=1" gives (OFF, 0) and then (ON, 1).
        size_t comma = text.find(',');
        std::string_view item = text.substr(0, comma);
        size_t equals = item.find('=');
        // The table must give a number after each equals sign: std::stoll throws when it finds
        // none.
        names.emplace_back(std::string(item.substr(0, equals)), std::stoll(std::string(item.substr(equals + 1))));
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    }
    return names;
}

// Tries the parameter's value names first, then a plain decimal number. It does not test the
// range; store does that.
std::optional<int64_t> parseNumber(const ParamInfo& info, std::string_view text) {
    for (const auto& [name, value] : namedValues(info))
        if (equalNoCase(name, text)) return value;
    std::string digits(text);
    if (digits.empty() || digits.size() > 24) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    long long value = ossStrToSint64(digits.c_str(), &end, 10);
    // The whole text must be used up, so "12x" is refused, and so is a number beyond 64 bits.
    // Testing the first character refuses a leading blank or plus sign even where the conversion
    // would take it.
    if (errno == ERANGE || end != digits.c_str() + digits.size() || !(digits[0] == '-' || (digits[0] >= '0' && digits[0] <= '9')))
        return std::nullopt;
    return static_cast<int64_t>(value);
}

// The number a numeric parameter holds at `at`.
int64_t numberAt(const ParamInfo& info, const uint8_t* at) {
    // The cast restores the sign that getLittle leaves out: the bytes FF FF are 65535 for a U16
    // and -1 for an S16. A type that is no integer answers 0.
    switch (info.type) {
        case ParamType::U16: return static_cast<int64_t>(getLittle(at, 2));
        case ParamType::S16: return static_cast<int16_t>(getLittle(at, 2));
        case ParamType::S32: return static_cast<int32_t>(getLittle(at, 4));
        case ParamType::S64: return static_cast<int64_t>(getLittle(at, 8));
        default: return 0;
    }
}

// A text as a parameter holds it: one line of UTF-8, no longer than its limit.
bool isParamText(const ParamInfo& info, std::string_view text) {
    // The limit counts bytes, not characters: a limit of 8 holds eight ASCII letters but only four
    // two-byte characters.
    return text.size() <= static_cast<size_t>(info.max) && isLineSafe(text) && isUtf8(text);
}

// A FLOAT is finite, normal or zero (its text form reads back as itself),
// and not below its least value.
bool isFloatValue(const ParamInfo& info, float number) {
    // std::isnormal refuses NaN, infinities and subnormal numbers, but zero as well, hence the
    // separate test for zero.
    return (std::isnormal(number) || number == 0) && number >= static_cast<float>(info.min);
}

bool isListCode(const ParamInfo& info, int64_t code) {
    for (const auto& [name, value] : namedValues(info))
        if (value == code) return true;
    return false;
}

// Whether a stored value is one that setting the parameter could have
// stored: a number in its range, a finite FLOAT, a terminated text, a list
// of known codes. A block that holds another is not a configuration.
bool isStoredValueValid(const ParamInfo& info, const uint8_t* block) {
    const uint8_t* at = block + info.offset;
    switch (info.type) {
        case ParamType::U16:
        case ParamType::S16:
        case ParamType::S32:
        case ParamType::S64: {
            const int64_t number = numberAt(info, at);
            return number >= info.min && number <= info.max;
        }
        case ParamType::FLOAT: {
            // The bits are put together as an integer first and then copied into the float, so the
            // stored byte order does not depend on the machine.
            const uint32_t bits = static_cast<uint32_t>(getLittle(at, 4));
            float number;
            std::memcpy(&number, &bits, 4);
            return isFloatValue(info, number);
        }
        case ParamType::TEXT: {
            // strnlen answers info.size when the field has no zero byte, so the test for a smaller
            // length is what demands a terminator.
            const size_t length = strnlen(reinterpret_cast<const char*>(at), info.size);
            return length < info.size && isParamText(info, std::string_view(reinterpret_cast<const char*>(at), length));
        }
        case ParamType::LIST: {
            // The loop stops at a zero, an unknown code or the field's end, and the return tells
            // these apart. With 1 and 2 known, the bytes 1 2 0 0 stop at index 2 on a zero and are
            // valid; 1 9 0 0 stop at index 1 on the 9 and are not. Testing count == info.size
            // first keeps at[count] inside the field.
            size_t count = 0;
            while (count < info.size && at[count] && isListCode(info, at[count])) ++count;
            return count <= static_cast<size_t>(info.max) && (count == info.size || at[count] == 0);
        }
    }
    return false;
}

}  // namespace

// The pointers lead into the static table, so they stay valid while the process runs and nobody
// frees them.
std::vector<const ParamInfo*> paramsOf(ConfigScope scope) {
    std::vector<const ParamInfo*> params;
    for (const ParamInfo& info : kParams)
        if (info.scope == scope) params.push_back(&info);
    return params;
}

// A name counts only within its scope and in either letter case; null means that the scope has no
// such parameter.
const ParamInfo* findParam(ConfigScope scope, std::string_view name) {
    for (const ParamInfo& info : kParams)
        if (info.scope == scope && equalNoCase(info.name, name)) return &info;
    return nullptr;
}

const ParamInfo* findParam(ConfigScope scope, int token) {
    for (const ParamInfo& info : kParams)
        if (info.scope == scope && info.token == token) return &info;
    return nullptr;
}

// Builds a complete block of defaults without a checksum, which bytes() adds.
ConfigBlock::ConfigBlock(ConfigScope scope) : m_scope(scope) {
    std::memcpy(m_block.data(), markOf(scope), 8);
    putLittle(m_block.data() + 8, kFormatVersion, 2);
    // The defaults are set as internal, because read-only parameters need theirs too.
    for (const ParamInfo* info : paramsOf(scope)) {
        // The table's defaults are valid by construction (ParamTable test).
        setInfo(*info, info->defaultValue, true);
    }
}

// Answers one code for every kind of bad input and leaves `block` as it was. The size is tested
// first, since the later steps read at fixed offsets.
int32_t ConfigBlock::fromBytes(ConfigScope scope, const void* data, size_t size, ConfigBlock& block) {
    if (!data || size != kConfigSize) return SQLF_CFG_NOT_VALID;
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (std::memcmp(bytes, markOf(scope), 8) != 0) return SQLF_CFG_NOT_VALID;
    if (getLittle(bytes + kConfigCrcOffset, 4) != crcOf(bytes)) return SQLF_CFG_NOT_VALID;
    if (getLittle(bytes + 8, 2) != kFormatVersion) return SQLF_CFG_NOT_VALID;
    // A matching checksum shows only that the bytes are those once written. Each value is tested
    // as well, so that the getters can rely on ranges, terminators and known list codes.
    for (const ParamInfo* info : paramsOf(scope))
        if (!isStoredValueValid(*info, bytes)) return SQLF_CFG_NOT_VALID;
    block.m_scope = scope;
    std::memcpy(block.m_block.data(), bytes, kConfigSize);
    return 0;
}

// The checksum goes into the copy only; the one inside m_block may be out of date after a change.
// Anything that leaves memory as a file image must therefore come from here.
std::array<uint8_t, kConfigSize> ConfigBlock::bytes() const {
    std::array<uint8_t, kConfigSize> out = m_block;
    putLittle(out.data() + kConfigCrcOffset, crcOf(out.data()), 4);
    return out;
}

int64_t ConfigBlock::load(const ParamInfo& info) const { return numberAt(info, m_block.data() + info.offset); }

int32_t ConfigBlock::store(const ParamInfo& info, int64_t number) {
    // The range is tested on the full 64 bits before putLittle narrows the number. Otherwise 70000
    // for a two-byte parameter would be stored as 4464.
    if (number < info.min || number > info.max) return SQLF_PARM_VALUE_NOT_VALID;
    putLittle(m_block.data() + info.offset, static_cast<uint64_t>(number), info.size);
    return 0;
}

// Empties `value` first, so a refused call leaves no older text in it. A write-only parameter gets
// the same answer as one that does not exist.
int32_t ConfigBlock::getInfo(const ParamInfo& info, std::string& value) const {
    value.clear();
    if (info.access == ParamAccess::WRITEONLY) return SQLF_PARM_UNKNOWN;
    const uint8_t* at = m_block.data() + info.offset;
    switch (info.type) {
        case ParamType::FLOAT: {
            uint32_t bits = static_cast<uint32_t>(getLittle(at, 4));
            float number;
            std::memcpy(&number, &bits, 4);
            char text[32];
            std::snprintf(text, sizeof text, "%g", static_cast<double>(number));
            value = text;
            return 0;
        }
        case ParamType::TEXT:
            value.assign(reinterpret_cast<const char*>(at), strnlen(reinterpret_cast<const char*>(at), info.size - 1));
            return 0;
        case ParamType::LIST: {
            auto names = namedValues(info);
            // A list ends at its first zero byte or, when it is full, at the end of the field. A
            // code without a name appears as its number.
            for (uint32_t i = 0; i < info.size && at[i]; ++i) {
                std::string name = std::to_string(at[i]);
                for (const auto& [text, code] : names)
                    if (code == at[i]) name = text;
                // The separator is one that setInfo splits at, so a list of named codes can be set
                // again from this text.
                value += (value.empty() ? "" : ", ") + name;
            }
            return 0;
        }
        default: {
            // A named value reads as its name: with "OFF=0,ON=1" a stored 1 gives "ON". Any other
            // number is written in decimal.
            int64_t number = load(info);
            for (const auto& [name, code] : namedValues(info))
                if (code == number) {
                    value = name;
                    return 0;
                }
            value = std::to_string(number);
            return 0;
        }
    }
}

// The one way in for text values. Each case finishes its checks before it writes, so a refused
// value leaves the field unchanged. `internal` lifts only the read-only rule, not the checks of
// the value.
int32_t ConfigBlock::setInfo(const ParamInfo& info, std::string_view value, bool internal) {
    if (info.access == ParamAccess::READONLY && !internal) return SQLF_PARM_READ_ONLY;
    uint8_t* at = m_block.data() + info.offset;
    switch (info.type) {
        case ParamType::FLOAT: {
            std::string text(value);
            char* end = nullptr;
            errno = 0;
            float number = std::strtof(text.c_str(), &end);
            // Comparing `end` with the full length refuses trailing characters and also a zero
            // byte inside the text, at which strtof stops.
            if (text.empty() || errno == ERANGE || end != text.c_str() + text.size() || !isFloatValue(info, number))
                return SQLF_PARM_VALUE_NOT_VALID;
            uint32_t bits;
            std::memcpy(&bits, &number, 4);
            putLittle(at, bits, 4);
            return 0;
        }
        case ParamType::TEXT:
            // A text ends at its NUL and is one line of UTF-8: a CR, LF or
            // NUL in it is refused rather than cut.
            if (!isParamText(info, value)) return SQLF_PARM_VALUE_NOT_VALID;
            // Clearing the whole field removes the rest of a longer old text and supplies the
            // terminating zero. For that zero to remain, the parameter's limit must be below its
            // size.
            std::memset(at, 0, info.size);
            // An empty view may have a null address, which memcpy must not be given even for a
            // length of 0.
            if (!value.empty()) std::memcpy(at, value.data(), value.size());
            return 0;
        case ParamType::LIST: {
            auto names = namedValues(info);
            std::vector<uint8_t> codes;
            // Splits at commas and blanks and skips the empty pieces between them: "A, B" gives
            // "A", an empty piece and "B". After the last piece `from` is one past the size, which
            // ends the loop. A name given twice is kept twice and counts twice against the limit.
            for (size_t from = 0; from < value.size();) {
                size_t end = value.find_first_of(", ", from);
                if (end == std::string_view::npos) end = value.size();
                std::string_view piece = value.substr(from, end - from);
                from = end + 1;
                if (piece.empty()) continue;
                bool found = false;
                for (const auto& [name, code] : names)
                    if (equalNoCase(name, piece)) {
                        codes.push_back(static_cast<uint8_t>(code));
                        found = true;
                    }
                if (!found) return SQLF_PARM_VALUE_NOT_VALID;
            }
            // For a list the limit is a number of codes. They are collected apart from the block,
            // so too many of them or an unknown name changes nothing.
            if (codes.size() > static_cast<size_t>(info.max)) return SQLF_PARM_VALUE_NOT_VALID;
            std::memset(at, 0, info.size);
            if (!codes.empty()) std::memcpy(at, codes.data(), codes.size());
            return 0;
        }
        default: {
            std::optional<int64_t> number = parseNumber(info, value);
            if (!number) return SQLF_PARM_VALUE_NOT_VALID;
            return store(info, *number);
        }
    }
}

// Lists the parameters in table order and leaves out the write-only ones, for which getInfo
// answers a code. Read-only ones are included, so setAll takes such a list back only as internal.
std::vector<std::pair<std::string, std::string>> ConfigBlock::values() const {
    std::vector<std::pair<std::string, std::string>> all;
    for (const ParamInfo* info : paramsOf(m_scope)) {
        std::string value;
        if (getInfo(*info, value) == 0) all.emplace_back(info->name, std::move(value));
    }
    return all;
}

int32_t ConfigBlock::setAll(const std::vector<std::pair<std::string, std::string>>& values, bool internal) {
    // The pairs are applied to a copy that replaces this block only after the last one succeeds:
    // one bad pair undoes them all. When a name occurs twice, the later value stays.
    ConfigBlock changed = *this;
    for (const auto& [name, value] : values)
        if (int32_t rc = changed.set(name, value, internal)) return rc;
    *this = changed;
    return 0;
}

// An unknown name leaves `value` as it was, while a write-only parameter empties it; both answer
// SQLF_PARM_UNKNOWN.
int32_t ConfigBlock::get(std::string_view name, std::string& value) const {
    const ParamInfo* info = findParam(m_scope, name);
    return info ? getInfo(*info, value) : SQLF_PARM_UNKNOWN;
}

int32_t ConfigBlock::get(int token, std::string& value) const {
    const ParamInfo* info = findParam(m_scope, token);
    return info ? getInfo(*info, value) : SQLF_PARM_UNKNOWN;
}

int32_t ConfigBlock::set(std::string_view name, std::string_view value, bool internal) {
    const ParamInfo* info = findParam(m_scope, name);
    return info ? setInfo(*info, value, internal) : SQLF_PARM_UNKNOWN;
}

int32_t ConfigBlock::set(int token, std::string_view value, bool internal) {
    const ParamInfo* info = findParam(m_scope, token);
    return info ? setInfo(*info, value, internal) : SQLF_PARM_UNKNOWN;
}

// Numbers need a buffer of exactly their size. Texts and lists accept a larger one, whose
// remaining bytes become zero.
int32_t ConfigBlock::getBinary(int token, void* buffer, size_t size) const {
    const ParamInfo* info = findParam(m_scope, token);
    if (!info || info->access == ParamAccess::WRITEONLY) return SQLF_PARM_UNKNOWN;
    bool fixed = info->type != ParamType::TEXT && info->type != ParamType::LIST;
    if (!buffer || (fixed ? size != info->size : size < info->size)) return SQLO_CALL_FAILED;
    const uint8_t* at = m_block.data() + info->offset;
    if (!fixed) {
        std::memset(buffer, 0, size);
        std::memcpy(buffer, at, info->size);
        return 0;
    }
    // The caller's buffer holds the value in the machine's order.
    uint64_t value = getLittle(at, info->size);
    // The value is narrowed before it is copied, because on a big-endian machine the first bytes
    // of the 64-bit number would be its high ones. A FLOAT passes through the 4-byte case as plain
    // bits.
    switch (info->size) {
        case 2: { uint16_t v = static_cast<uint16_t>(value); std::memcpy(buffer, &v, 2); break; }
        case 4: { uint32_t v = static_cast<uint32_t>(value); std::memcpy(buffer, &v, 4); break; }
        default: std::memcpy(buffer, &value, 8); break;
    }
    return 0;
}

// Takes values in the machine's byte order and holds them to the same limits as the text form.
// Texts and lists go on through setInfo, integers through store.
int32_t ConfigBlock::setBinary(int token, const void* value, size_t size, bool internal) {
    const ParamInfo* info = findParam(m_scope, token);
    if (!info) return SQLF_PARM_UNKNOWN;
    if (!value) return SQLO_CALL_FAILED;
    if (info->access == ParamAccess::READONLY && !internal) return SQLF_PARM_READ_ONLY;
    switch (info->type) {
        case ParamType::TEXT: {
            const char* text = static_cast<const char*>(value);
            // `size` bounds the search for the zero, so the caller's text needs no terminator when
            // it fills the buffer.
            return setInfo(*info, std::string_view(text, strnlen(text, size)), internal);
        }
        case ParamType::LIST: {
            const auto* codes = static_cast<const uint8_t*>(value);
            size_t count = 0;
            while (count < size && codes[count]) ++count;
            // The codes are turned into names and then parsed again by setInfo, which applies the
            // limit on their number and clears the field. This works only while value names hold
            // no comma or blank.
            std::string names;
            for (size_t i = 0; i < count; ++i) {
                bool known = false;
                for (const auto& [name, code] : namedValues(*info))
                    if (code == codes[i]) {
                        names += (names.empty() ? "" : ",") + name;
                        known = true;
                    }
                if (!known) return SQLF_PARM_VALUE_NOT_VALID;
            }
            return setInfo(*info, names, internal);
        }
        case ParamType::FLOAT: {
            if (size != 4) return SQLO_CALL_FAILED;
            float number;
            std::memcpy(&number, value, 4);
            // Tested before storing, as in the text path: a NaN written here would make fromBytes
            // refuse the whole file later.
            if (!isFloatValue(*info, number)) return SQLF_PARM_VALUE_NOT_VALID;
            uint32_t bits;
            std::memcpy(&bits, &number, 4);
            putLittle(m_block.data() + info->offset, bits, 4);
            return 0;
        }
        default: {
            if (size != info->size) return SQLO_CALL_FAILED;
            int64_t number = 0;
            // Each type is read with its own sign, so that the range test sees the number meant:
            // the bytes FF FF are -1 for an S16 and 65535 for a U16. memcpy also allows a `value`
            // that is not aligned.
            switch (info->type) {
                case ParamType::U16: { uint16_t v; std::memcpy(&v, value, 2); number = v; break; }
                case ParamType::S16: { int16_t v; std::memcpy(&v, value, 2); number = v; break; }
                case ParamType::S32: { int32_t v; std::memcpy(&v, value, 4); number = v; break; }
                default: std::memcpy(&number, value, 8); break;
            }
            return store(*info, number);
        }
    }
}

// A database's file is for its owner alone; the group may also read the database manager's.
uint32_t configFileMode(ConfigScope scope) { return scope == ConfigScope::Database ? 0600 : 0640; }

namespace {

// A file longer than a block (read no further) is not a configuration.
int32_t notValidWhenLong(int32_t rc) { return rc == SQLO_CALL_FAILED ? SQLF_CFG_NOT_VALID : rc; }

}  // namespace

// kConfigSize is the reading limit, so a longer file fails in readWholeFile and a shorter one at
// the size test in fromBytes; both answer SQLF_CFG_NOT_VALID. Other reading codes pass through,
// and `block` changes only on success.
int32_t readConfig(const std::string& path, ConfigScope scope, ConfigBlock& block) {
    std::string content;
    int32_t rc = readWholeFile(path, kConfigSize, content);
    if (rc) return notValidWhenLong(rc);
    return ConfigBlock::fromBytes(scope, content.data(), content.size(), block);
}

int32_t writeConfig(const std::string& path, const ConfigBlock& block) {
    std::array<uint8_t, kConfigSize> bytes = block.bytes();
    return kvtSafeWrite(path.c_str(), bytes.data(), bytes.size(), configFileMode(block.scope()));
}

int32_t writeDefaultConfig(const std::string& path, ConfigScope scope) { return writeConfig(path, ConfigBlock(scope)); }

int32_t writeNewDatabaseConfig(const std::string& path) {
    // The seed tells this database from any other of its name: a restore
    // compares it with the one its image carries. Never 0 (no seed).
    std::random_device random;
    // The remainder lies between 0 and 0x7FFFFFFE, so adding 1 gives 1 to 0x7FFFFFFF: never 0 and
    // never beyond a signed 32-bit number.
    const int32_t seed = int32_t(random() % 0x7FFFFFFFu) + 1;
    ConfigBlock block(ConfigScope::Database);
    // Set as internal, so that it works for a parameter that users cannot change. The seed's 4
    // bytes must be the parameter's exact size, or no file is written.
    if (int32_t rc = block.setBinary(kDatabaseSeedToken, &seed, sizeof seed, true)) return rc;
    return writeConfig(path, block);
}

int32_t updateConfig(const std::string& path, ConfigScope scope, const std::function<int32_t(ConfigBlock&)>& change) {
    // An update never creates the file: a missing one is its code.
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return SQLO_NOT_FOUND;
    bool read = false;  // the file was read: a code from here on is the change's
    const int32_t rc = kvt::safeRewrite(path.c_str(), configFileMode(scope), kConfigSize, [&](std::string& content) -> int {
        read = true;
        // The defaults are only a start: fromBytes replaces the whole block or answers a code.
        ConfigBlock block(scope);
        if (int32_t rc = ConfigBlock::fromBytes(scope, content.data(), content.size(), block)) return rc;
        // A code from `change` returns before `content` is assigned, so the text still holds the
        // bytes that were read.
        if (int32_t rc = change(block)) return rc;
        std::array<uint8_t, kConfigSize> bytes = block.bytes();
        content.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return 0;
    });
    // SQLO_CALL_FAILED means a file that is too long only before the callback has run. From the
    // callback it can be the answer of a setBinary with a wrong size, which must reach the caller
    // unchanged.
    return read ? rc : notValidWhenLong(rc);
}

}  // namespace kvt::inst
