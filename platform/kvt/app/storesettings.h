// The stores that the instance's databases live in: the SQL stores (SQLite,
// PostgreSQL) and the engine's page store, and the settings that choose and
// reach them (tables/kvtenv.def).
#pragma once

#include <optional>
#include <string>

#include "outcome.h"

namespace kvt::app {

enum class StoreKind { SQLite, PostgreSQL, Page };

// "sqlite", "pg" or "page": the settings' and the data sources' (KvtStore) name.
const char* storeName(StoreKind kind);
std::optional<StoreKind> storeNamed(const std::string& name);

struct StoreSettings {
    StoreKind kind = StoreKind::SQLite;
    std::string host;
    std::string port;
    std::string user;
    std::string maintenanceDatabase;
    std::string passFile;
};

// The settings as they stand: an unknown KVT_DEFAULT_STORE is the parameter
// not valid; the server's settings are read in every case.
Outcome readStoreSettings(StoreSettings& settings);
// Whether KVT_DEFAULT_STORE names the page store.
bool defaultStoreIsPage();

}  // namespace kvt::app
