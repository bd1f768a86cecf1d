// Registry variables by number: the process first (sqloputenv2, then the
// environment), then the instance's profile file, then the global one. Read
// values are kept until a refresh; the texts handed out are kept in one set
// for the life of the process, so that a caller's pointer never dangles.
#include "envvars.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string_view>

#include "instpaths.h"
#include "kvtexport.h"
#include "kvtnumbers.h"
#include "profilefile.h"
#include "sqloenv.h"
#include "sqlotext.h"

namespace kvt {
namespace {

constexpr bool PROCESS = true;
constexpr bool REGISTRY = false;
constexpr std::array kVariables{
#define KVT_ENV(name, number, variable, type, levels, default_, meaning) EnvVariable{number, variable, levels},
#include "kvtenv.def"
#undef KVT_ENV
};
static_assert(std::is_sorted(kVariables.begin(), kVariables.end(),
                             [](const EnvVariable& a, const EnvVariable& b) { return a.number <= b.number; }),
              "kvtenv.def lists each number once, in increasing order");

struct EnvState {
    // Recursive: a registry value's lookup asks the instance paths, which read
    // the process's values.
    std::recursive_mutex mutex;
    std::map<int32_t, std::string> processSettings;  // sqloputenv2
    std::map<int32_t, const char*> kept;             // read values; null: unset
    std::set<std::string, std::less<>> texts;        // every text handed out
};

EnvState& state() {
    static EnvState* s = new EnvState;  // never destroyed: handed-out texts outlive static destruction
    return *s;
}

std::optional<std::string> environmentValue(const EnvVariable& variable) {
    const char* value = std::getenv(variable.name);
    if (!value) return std::nullopt;
    return std::string(value);
}

std::optional<std::string> processValueLocked(EnvState& s, const EnvVariable& variable) {
    auto setting = s.processSettings.find(variable.number);
    if (setting != s.processSettings.end()) return setting->second;
    return environmentValue(variable);
}

// The value as it is now, past the kept ones.
std::optional<std::string> currentValue(EnvState& s, const EnvVariable& variable) {
    if (std::optional<std::string> value = processValueLocked(s, variable)) return value;
    if (variable.processOnly) return std::nullopt;
    for (const std::optional<std::string>& file : {instanceProfilePath(), globalProfilePath()}) {
        if (!file) continue;
        if (std::optional<std::string> value = profileValue(readProfile(*file), variable.name)) return value;
    }
    return std::nullopt;
}

}  // namespace

const EnvVariable* findEnvVariable(int32_t number) {
    auto row = std::lower_bound(kVariables.begin(), kVariables.end(), number,
                                [](const EnvVariable& v, int32_t n) { return v.number < n; });
    return row != kVariables.end() && row->number == number ? &*row : nullptr;
}

std::optional<std::string> processValue(const EnvVariable& variable) {
    EnvState& s = state();
    std::lock_guard lock(s.mutex);
    return processValueLocked(s, variable);
}

}  // namespace kvt

using kvt::EnvState;
using kvt::EnvVariable;
using kvt::findEnvVariable;


extern "C" KVT_EXPORT int sqloGetEnvInternal(int number, const char** value) {
    *value = nullptr;
    const EnvVariable* variable = findEnvVariable(number);
    if (!variable) return SQLO_CALL_FAILED;
    EnvState& s = kvt::state();
    std::lock_guard lock(s.mutex);
    auto kept = s.kept.find(number);
    if (kept == s.kept.end()) {
        std::optional<std::string> text = kvt::currentValue(s, *variable);
        const char* pointer = text ? s.texts.insert(std::move(*text)).first->c_str() : nullptr;
        kept = s.kept.emplace(number, pointer).first;
    }
    *value = kept->second;
    return 0;
}

extern "C" KVT_EXPORT int sqloGetEnvUnCached(int number, char* buffer, size_t size) {
    if (size > 0) buffer[0] = '\0';
    const EnvVariable* variable = findEnvVariable(number);
    if (!variable) return SQLO_CALL_FAILED;
    EnvState& s = kvt::state();
    std::optional<std::string> text;
    {
        std::lock_guard lock(s.mutex);
        text = kvt::currentValue(s, *variable);
    }
    if (!text) return SQLO_ENV_NOT_SET;
    if (text->size() >= size) return SQLO_AREA_TOO_SMALL;
    std::memcpy(buffer, text->c_str(), text->size() + 1);
    return 0;
}

extern "C" KVT_EXPORT const char* sqloGetEnvName(int number) {
    const EnvVariable* variable = findEnvVariable(number);
    return variable ? variable->name : nullptr;
}

extern "C" KVT_EXPORT int sqloStr2Flag(const char* text) {
    if (!text) return 0;
    for (const char* yes : {"YES", "ON", "TRUE", "1"})
        if (sqlomcpi(text, yes, 0) == 0) return 1;
    return 0;
}

extern "C" KVT_EXPORT int sqloputenv2(int number, const char* value) {
    if (!findEnvVariable(number)) return SQLO_CALL_FAILED;
    EnvState& s = kvt::state();
    std::lock_guard lock(s.mutex);
    if (value) s.processSettings[number] = value;
    else s.processSettings.erase(number);
    // A new instance name or root changes where every registry value comes from.
    s.kept.clear();
    return 0;
}

extern "C" KVT_EXPORT void sqlo_force_refresh_env(void) {
    EnvState& s = kvt::state();
    std::lock_guard lock(s.mutex);
    s.kept.clear();
}

extern "C" KVT_EXPORT int sqloProcessEnvVarFile(const char* reserved) {
    if (reserved) return SQLO_CALL_FAILED;
    sqlo_force_refresh_env();
    return 0;
}

extern "C" KVT_EXPORT void sqlnls_refreshRegVar(void) { sqlo_force_refresh_env(); }

