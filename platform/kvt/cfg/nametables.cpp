// The names that profiles write for numbers and codes of the records:
// platforms ("ServerType"), authentications ("Authentication"), database
// entry types ("Dir_entry_type") and profile locations. Each table is read
// both ways, so that what an export writes an import reads back.
#include <cstdint>
#include <span>

#include "cfgrecords.h"
#include "kvtexport.h"
#include "sqle.h"
#include "sqloinst.h"
#include "sqlotext.h"

namespace kvt::cfg {

namespace {

struct Name {
    uint16_t code;
    const char* name;
};

// The platforms a node entry names, by the platform numbers of the layer
// (this machine is SQLO_PLATFORM_THIS).
constexpr Name kPlatforms[] = {
    {.code = 0, .name = "UNKNOWN"},
    {.code = 5, .name = "WINDOWS"},
    {.code = SQLO_PLATFORM_THIS, .name = "LINUX"},
    {.code = 20, .name = "HOST"},
};

constexpr Name kAuthentications[] = {
    {.code = 0, .name = "SERVER"},
    {.code = 1, .name = "CLIENT"},
    {.code = 2, .name = "DCS"},
    {.code = 4, .name = "SERVER_ENCRYPT"},
    {.code = 5, .name = "DCS_ENCRYPT"},
    {.code = 10, .name = "NOT_SPECIFIED"},
    {.code = SQLE_AUTHENTICATION_NOT_SET, .name = "NOT_SET"},
};

// Database entry types; "DCS" is a type '1' entry that a DCS entry names.
constexpr Name kEntryTypes[] = {
    {.code = '0', .name = "INDIRECT"},
    {.code = '1', .name = "REMOTE"},
    {.code = '1', .name = "DCS"},
    {.code = '4', .name = "LDAP"},
};

// Profile locations of a database section.
constexpr Name kLocations[] = {
    {.code = '0', .name = "INDIRECT"},
    {.code = '1', .name = "REMOTE"},
    {.code = 'D', .name = "DCS"},
};

const Name* byName(std::span<const Name> table, const char* name) {
    if (!name) return nullptr;
    for (const Name& entry : table)
        if (sqlomcpi(entry.name, name, 0) == 0) return &entry;
    return nullptr;
}

const char* byCode(std::span<const Name> table, uint16_t code, const char* otherwise) {
    for (const Name& entry : table)
        if (entry.code == code) return entry.name;
    return otherwise;
}

}  // namespace

}  // namespace kvt::cfg

using namespace kvt::cfg;

KVT_EXPORT int cfgNode::setPlatform(const char* name) {
    const Name* found = byName(kPlatforms, name);
    if (!found) return -1;
    platform = found->code;
    return 0;
}

KVT_EXPORT const char* cfgNode::getPlatform(uint16_t code) { return byCode(kPlatforms, code, "UNKNOWN"); }

KVT_EXPORT int cfgDB::setType(const char* name) {
    const Name* found = byName(kEntryTypes, name);
    if (!found) return -1;
    type = static_cast<char>(found->code);
    return 0;
}

KVT_EXPORT const char* cfgDB::getTypeName(bool dcs) const {
    if (type == '1' && dcs) return "DCS";
    return byCode(kEntryTypes, static_cast<unsigned char>(type), "");
}

KVT_EXPORT int cfgDB::setAuthentication(const char* name) {
    const Name* found = byName(kAuthentications, name);
    if (!found) return -1;
    authentication = found->code;
    return 0;
}

KVT_EXPORT const char* cfgDB::getAuthentication(uint16_t code) {
    return byCode(kAuthentications, code, "NOT_SPECIFIED");
}

KVT_EXPORT int cfgAlias::setLocation(const char* name) {
    const Name* found = byName(kLocations, name);
    if (!found) return -1;
    location = static_cast<char>(found->code);
    return 0;
}

KVT_EXPORT const char* cfgAlias::getLocation() const {
    return byCode(kLocations, static_cast<unsigned char>(location), "");
}
