// Test support (basert-free): the servers on which the satellite promotion
// runs, made in the test's own instance on the store that the test chose
// (SQLite or the PostgreSQL server of scripts/pg), each from one
// description:
//
// - LOCALDB (the database the procedure runs in), CTLSRV (replication
//   control server), SRCSRV (source server) and TGTSRV (target server):
//   store databases made with sqlecrea and filled through the CLI, so that
//   SYSCAT holds their objects for real; product identifier "SQL08015".
// - HOSTV4, HOSTV3 (host servers, "HVQ04010", "HVQ03010") and MIDR
//   (midrange, "WPJ05010"): the catalogs of servers we cannot have, data
//   sources with KvtStore and KvtCatalog=none (schemas attached as for
//   stores, no executor, no SYSCAT) seeded with their catalog tables, and
//   with the package tables in which the runtime finds a package.
//
// The seeds are the SQL files of seeds/, one statement ending with ";" at a
// line's end, "--" lines passed over, "@FOLDER@" the server's own folder
// (table-space containers). Every server gets the nine promotion packages
// of the installed "@promote.lst" (a store's by sqlabndx, a catalog's as
// rows of the bind files), unless the test names it among `unbound`.
// Needs libkvtapp.so, libkvtcli.so, zq_testdsn and SQLite.
#pragma once

#include <string>
#include <vector>

#include "TestDataSources.h"

namespace zqtest::promote {

enum class ServerKind { Store, Catalog };

struct ServerDescription {
    std::string alias;
    ServerKind kind;
    std::string productId;
    std::vector<std::string> catalogSchemas;  // a catalog's schemas (its package tables' SYSCAT among them)
    std::vector<std::string> seeds;           // files of seeds/, in order
};

// The seven servers.
const std::vector<ServerDescription>& serverDescriptions();
const ServerDescription& serverDescription(const std::string& alias);

struct FixtureSettings {
    Backend backend = Backend::SQLite;
    std::string instance;                // the test instance's name (PostgreSQL names of catalogs)
    std::string folder;                  // a scratch folder of the test: containers, SQLite catalogs
    std::vector<std::string> unbound;    // servers left without the promotion's packages
};

class PromoteServers {
public:
    explicit PromoteServers(FixtureSettings settings) : m_settings(std::move(settings)) {}
    ~PromoteServers();
    PromoteServers(const PromoteServers&) = delete;
    PromoteServers& operator=(const PromoteServers&) = delete;

    // Makes the servers named (all seven when empty): "" or what failed.
    std::string make(const std::vector<std::string>& aliases = {});
    // The PostgreSQL database of a catalog server.
    std::string postgresDatabase(const std::string& alias) const;
    // A server's own folder (containers; an SQLite catalog's files).
    std::string folder(const std::string& alias) const { return m_settings.folder + "/" + alias; }

private:
    std::string makeStore(const ServerDescription& d);
    std::string makeCatalog(const ServerDescription& d);
    std::string writeCatalogPackages(const ServerDescription& d);

    FixtureSettings m_settings;
    std::vector<std::string> m_postgresCatalogs;  // dropped at the end
};

// The statements of a seed file, "@FOLDER@" replaced.
std::vector<std::string> seedStatements(const std::string& file, const std::string& folder);

}  // namespace zqtest::promote
