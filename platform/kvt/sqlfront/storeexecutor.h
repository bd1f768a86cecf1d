// The SQL store's stand-in for the engine's SQL compiler: one statement of
// the engine's DDL and DCL, run on an SQLite or PostgreSQL store. The
// statement is parsed (parseStatement), planned from its tree and the
// catalog, and run as the back end's own DDL together with the catalog
// rows of SYSCAT, in one transaction of its own or under a savepoint of
// the caller's unit of work: both commit, or neither does. Engine-only
// clauses become catalog state; table-space containers are made for real;
// what the store cannot honour gets -270 (the store's refusal), never a
// false success. libkvtcli.so enters it for data sources whose KvtStore is
// sqlite or pg; later users (the static-SQL bind, the promotion, the
// catalog procedure) reach it through the CLI as any client does.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>
#include <string_view>

#include "statementclass.h"
#include "storesession.h"

namespace kvt::sqlfront {

struct StoreContext {
    StoreSession& session;
    StoreFiles& files;
    // The connection's authorization id, upper-cased: the default schema
    // of unqualified names and the DEFINER of what its statements make.
    std::string authorizationId;
};

// Runs one statement of the Definition class (statementclass.h). A text
// that does not parse gets the parser's code (-104 with the token, what
// preceded it and what was expected; the position in the outcome's
// message) and nothing runs.
StoreOutcome executeStoreStatement(const StoreContext& context, std::string_view text);

// Whether a client's statement (of any class) writes a catalog table: a
// write target in SYSCAT, SYSJQZ or SYSSTAT, or (SQLite, which finds an
// unqualified name in any attached schema) an unqualified catalog table
// name that the default schema does not hold. -607 naming the table when
// it does, else success.
StoreOutcome refuseCatalogWrites(const StoreContext& context, const ClassifiedStatement& statement);

// A package as a bind makes it: its sections' statement texts (none for a
// dynamic section, prepared at run time) and its bind options as the
// catalog's codes (ISOLATION RR/CS/UR/RS, BLOCKING U/B/N).
struct PackageSection {
    uint16_t number = 0;
    std::optional<std::string> text;
};
struct PackageBinding {
    std::string collection;  // NULLID
    std::string name;
    std::string token;
    std::string isolation = "CS";
    std::string blocking = "U";
    std::vector<PackageSection> sections;
};

// Replaces the package's rows of SYSCAT.PACKAGES, STATEMENTS and
// PACKAGEAUTH (the binder's CONTROL, BIND and EXECUTE) in one unit, as a
// DDL statement does. Each text is first prepared against the store: one
// that does not prepare is stored as it stands and the outcome is +25 with
// the numbers of such sections as its token.
StoreOutcome bindStorePackage(const StoreContext& context, const PackageBinding& package);

// The catalog procedure's update of the access mode of the tables catalog
// ("UPDATE SYSJQZ.SYSTABLES set ACCESS_MODE = 'F' where ACCESS_MODE = 'V'"),
// which a connection takes while its catalog-update setting is on; nothing
// (not that text) for any other, which stays the catalog write it is.
std::optional<StoreOutcome> runCatalogUpdate(const StoreContext& context, std::string_view text);

// The statistics of a table (schema empty: the default one) and of the
// indexes named ({schema, name}; schema empty: the table's), in one unit:
// the back end's ANALYZE of the table, its rows into CARD and the time into
// STATS_TIME of its SYSCAT.TABLES row; -204 for a table or an index of it
// that is not there, and nothing changes.
StoreOutcome runStoreStatistics(const StoreContext& context, const std::string& schema, const std::string& table,
                                const std::vector<std::pair<std::string, std::string>>& indexes);

// The back end's statement that reorganises a table (schema empty: the
// default one), after the checks (-204 for a table, or an index of it, that
// is not there): SQLite's VACUUM of the schema file the table lives in;
// PostgreSQL's VACUUM FULL of the table, or with an index CLUSTER of the
// table by the index. Neither back end runs it inside a transaction: the
// caller runs `statement` outside one.
StoreOutcome planStoreReorganization(const StoreContext& context, const std::string& schema, const std::string& table,
                                     const std::string& indexSchema, const std::string& index, std::string& statement);

// A CALL of a procedure that SYSCAT.ROUTINES records: the store runs no
// routines, so it is refused (-270); nothing for another text.
std::optional<StoreOutcome> refuseRoutineCall(const StoreContext& context, std::string_view text);

// Makes the catalog of a new, empty store database: the SYSCAT and SYSJQZ
// tables (and on SQLite their files), the rows of the catalog tables and of
// the data types, the schemas SYSCAT, SYSJQZ, SYSSTAT, SYSFUN, SYSPROC,
// NULLID and the creator's, the creator's database authorities, the buffer
// pool KVTDEFAULTBP (id 1, 4 KB pages, 1000 pages) and the table spaces
// SYSCATSPACE (0), TEMPSPACE1 (1, system temporary) and USERSPACE1 (2).
// `tableSpaces` gives those three, in that order, as CREATE TABLESPACE
// statements (empty text: a path container of the table space's name under
// the database folder); their rows carry DEFINER SYSJQZ. One transaction:
// a failure leaves the store as it was, its files removed.
StoreOutcome createStoreCatalog(const StoreContext& context, std::span<const std::string> tableSpaces);

}  // namespace kvt::sqlfront
