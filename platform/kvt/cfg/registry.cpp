// The profile registry: variables of the current instance's, the global and
// the user's profile, written and read through the layer's registry, which
// writes each file under the safe writer's lock.
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cfgcalls.h"
#include "instancedirectories.h"
#include "kvtexport.h"
#include "listbuilder.h"
#include "kvtnumbers.h"
#include "sqle.h"
#include "sqloenv.h"
#include "sqlopreg.h"
#include "sqlotext.h"

namespace kvt::cfg {

namespace {

// The registry level of a scope; 0 for none.
int levelOf(int scope) {
    switch (scope) {
    case CFG_REG_INSTANCE: return SQLO_PREG_INSTANCE;
    case CFG_REG_GLOBAL: return SQLO_PREG_GLOBAL;
    case CFG_REG_USER: return SQLO_PREG_USER;
    default: return 0;
    }
}

bool isLineText(std::string_view text) { return text.find_first_of("\r\n") == std::string_view::npos; }

// A name or value that would break the file's "NAME=value" lines is refused
// here, before the registry is opened.
bool validName(const char* name) {
    if (!name || !*name || std::strlen(name) > SQLO_PREG_NAME_MAX) return false;
    return isLineText(name) && !std::strchr(name, '=');
}

bool validValue(const char* value) {
    return value && std::strlen(value) < SQLO_PREG_VALUE_SIZE && isLineText(value);
}

// The machine registry, open for the life of the object.
class MachineRegistry {
public:
    MachineRegistry() { m_rc = sqloPRegMachineOpen(0, &m_handle); }
    ~MachineRegistry() {
        if (m_rc == 0) sqloPRegMachineClose(m_handle);
    }
    MachineRegistry(const MachineRegistry&) = delete;
    MachineRegistry& operator=(const MachineRegistry&) = delete;
    int32_t rc() const { return m_rc; }
    SQLO_PREG_HANDLE handle() const { return m_handle; }

private:
    SQLO_PREG_HANDLE m_handle = nullptr;
    int32_t m_rc;
};

// The level and instance of a profile name: 0, or its code.
int32_t profileOf(sqlca* ca, const char* profile, int& level, std::string& instance) {
    level = SQLO_PREG_INSTANCE;
    if (!profile || !*profile) return 0;
    if (sqlomcpi(profile, CFG_GLOBAL_PROFILE, 0) == 0) {
        level = SQLO_PREG_GLOBAL;
        return 0;
    }
    std::optional<inst::InstanceLayout> layout;
    if (inst::InstanceLayout::named(profile, layout) != 0 || inst::openInstance(*layout) != 0)
        return sqlFailure(ca, SQLE_RC_INSTANCE_NOT_VALID, {profile});
    instance = profile;
    return 0;
}

// Keeps the variables a profile holds, in file order.
void collect(const char* name, const char* value, void* context) {
    static_cast<std::vector<std::pair<std::string, std::string>>*>(context)->emplace_back(name, value);
}

}  // namespace

}  // namespace kvt::cfg

using namespace kvt::cfg;

extern "C" KVT_EXPORT int cfgWriteRegistry(int scope, int action, const char* name, const char* value, sqlca* ca) {
    return guarded(ca, [&] {
        const int level = levelOf(scope);
        if (!level) return badParameter(ca, "scope");
        if (action != CFG_REG_SET && action != CFG_REG_DELETE) return badParameter(ca, "action");
        if (!validName(name)) return badParameter(ca, "name");
        if (action == CFG_REG_SET && !validValue(value)) return badParameter(ca, "value");
        MachineRegistry registry;
        if (registry.rc()) return reasonFailure(ca, registry.rc());
        const int32_t rc = action == CFG_REG_SET ? sqloPRegSetValue(registry.handle(), level, nullptr, name, value)
                                                 : sqloPRegDeleteValue(registry.handle(), level, nullptr, name);
        return rc ? reasonFailure(ca, rc) : 0;
    });
}

extern "C" KVT_EXPORT int cfgReadRegistryList(const char* profile, cfgList<cfgReg>** list, sqlca* ca) {
    return guarded(ca, [&] {
        if (!list) return badParameter(ca, "list");
        *list = nullptr;
        int level = 0;
        std::string instance;
        if (int32_t rc = profileOf(ca, profile, level, instance)) return rc;
        MachineRegistry registry;
        if (registry.rc()) return reasonFailure(ca, registry.rc());
        std::vector<std::pair<std::string, std::string>> variables;
        const int32_t rc = sqloPRegEnumValues(registry.handle(), level, instance.empty() ? nullptr : instance.c_str(),
                                              &collect, &variables);
        if (rc) return reasonFailure(ca, rc);
        return buildList(ca, variables, list, [](const auto& variable, cfgReg& element) {
            element.setName(variable.first.c_str());
            element.setValue(variable.second.c_str());
            return true;
        });
    });
}

extern "C" KVT_EXPORT int cfgReadRegVarList(cfgList<cfgString>** list, sqlca* ca) {
    return guarded(ca, [&] {
        if (!list) return badParameter(ca, "list");
        *list = nullptr;
        static const char* const kNames[] = {
#define KVT_ENV(constant, number, name, type, levels, dflt, meaning) name,
#include "kvtenv.def"
#undef KVT_ENV
        };
        return buildList(ca, kNames, list, [](const char* name, cfgString& text) { return text.assign(name); });
    });
}

extern "C" KVT_EXPORT void cfgClearRegistryCache(void) { sqlo_force_refresh_env(); }
