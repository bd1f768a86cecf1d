#include "storesettings.h"

#include <algorithm>
#include <cctype>

#include "kvtnumbers.h"
#include "sqloenv.h"

namespace kvt::app {

namespace {

// A setting's value, else the default its row gives.
std::string setting(int number) {
    const char* value = nullptr;
    if (sqloGetEnvInternal(number, &value) == 0 && value) return value;
    switch (number) {
#define KVT_ENV(name, num, variable, type, levels, dflt, meaning) \
    case num: return dflt;
#include "kvtenv.def"
#undef KVT_ENV
    default: return {};
    }
}

std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

}  // namespace

const char* storeName(StoreKind kind) {
    switch (kind) {
    case StoreKind::SQLite: return "sqlite";
    case StoreKind::PostgreSQL: return "pg";
    case StoreKind::Page: return "page";
    }
    return "";
}

std::optional<StoreKind> storeNamed(const std::string& name) {
    const std::string lower = lowerCase(name);
    if (lower == "sqlite") return StoreKind::SQLite;
    if (lower == "pg") return StoreKind::PostgreSQL;
    if (lower == "page") return StoreKind::Page;
    return std::nullopt;
}

bool defaultStoreIsPage() { return lowerCase(setting(SQLO_ENV_DEFAULT_STORE)) == "page"; }

Outcome readStoreSettings(StoreSettings& settings) {
    // The server settings count also when the default store is another:
    // the databases made before a change of it stay where they are.
    settings.host = setting(SQLO_ENV_PG_HOST);
    settings.port = setting(SQLO_ENV_PG_PORT);
    settings.user = setting(SQLO_ENV_PG_USER);
    settings.maintenanceDatabase = setting(SQLO_ENV_PG_MAINTENANCE_DB);
    settings.passFile = setting(SQLO_ENV_PG_PASSFILE);
    const std::string store = setting(SQLO_ENV_DEFAULT_STORE);
    const std::optional<StoreKind> kind = storeNamed(store);
    if (!kind) return badParameter("KVT_DEFAULT_STORE");
    settings.kind = *kind;
    return Outcome();
}

}  // namespace kvt::app
