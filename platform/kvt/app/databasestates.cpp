// The states of a database by its alias. Quiesce is the state file in the
// database's folder, which the CLI reads at every connect to an SQL store's
// data source and the node at every CONNECT to a page-store database; the
// node also forces off, when asked, the connections the quiesce does not
// admit. A page-store database is activated, deactivated and restarted in
// node 0, which holds it open; for an SQL store these check that the alias
// names a database of the instance (it holds nothing open between
// connections and needs no restart).
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "cfgfile.h"
#include "kvtexport.h"
#include "sqlotime.h"
#include "kvtnumbers.h"
#include "pagestores.h"
#include "quiescefile.h"
#include "recordtext.h"
#include "sqle.h"
#include "sqloinst.h"
#include "storedatabases.h"

namespace kvt::app {

namespace {

Outcome databaseOf(const char* alias, std::optional<LocalDatabase>& database,
                   std::optional<inst::InstanceLayout>* current = nullptr) {
    const std::optional<std::string> name = directoryName(alias);
    if (!name) return Outcome(SQLE_RC_ALIAS_NOT_FOUND, {alias ? std::string(alias, strnlen(alias, 64)) : ""});
    std::optional<inst::InstanceLayout> layout;
    if (int32_t rc = currentLayout(layout)) return Outcome(rc);
    if (current) *current = layout;
    return findLocalDatabase(*layout, *name, database);
}

constexpr int32_t kSqlTimedOut = -911;
constexpr int kLockTimeoutReason = 68;
constexpr uint32_t kQuiescePollMs = 50;

// The database's LOCKTIMEOUT in seconds (-1: no bound), -1 when its db.cfg
// cannot be read.
int32_t lockTimeoutOf(const LocalDatabase& database) {
    inst::ConfigBlock block(inst::ConfigScope::Database);
    std::string value;
    if (inst::readConfig(database.dbCfg(), inst::ConfigScope::Database, block) != 0 ||
        block.get("LOCKTIMEOUT", value) != 0)
        return -1;
    return static_cast<int32_t>(std::strtol(value.c_str(), nullptr, 10));
}

// The quiescer: the account the calling process runs as.
std::string callerAccount() {
    char own[256];
    return sqloguid(own, sizeof own) == 0 ? own : "";
}

Outcome quiesce(const kvtDatabaseQuiesceRequest* request) {
    if (!request) return badParameter("request");
    std::optional<LocalDatabase> database;
    if (Outcome found = databaseOf(request->alias, database); found.failed()) return found;
    const inst::QuiesceState state{callerAccount(), ""};
    const int32_t rc = inst::writeQuiesceFile(inst::databaseQuiesceFile(database->folder()), state);
    if (rc) return fromReason(rc);
    if (database->store != StoreKind::Page) return Outcome();
    std::optional<inst::InstanceLayout> current;
    if (int32_t code = currentLayout(current)) return Outcome(code);
    const std::string alias = *directoryName(request->alias);
    int32_t open = 0;
    Outcome outcome = quiesceOnNode(*current, alias, request->immediate != 0, request->force != 0, open);
    if (outcome.failed() || request->immediate) return outcome;
    // A deferred quiesce waits for the other users' connections to end, on
    // the engine clock and no longer than the database's LOCKTIMEOUT; when
    // they do not, the quiesce is taken back and the call times out.
    const int32_t bound = lockTimeoutOf(*database);
    int32_t waited = 0;
    while (open > 0) {
        if (bound >= 0 && waited >= bound * 1000) {
            inst::removeQuiesceFile(inst::databaseQuiesceFile(database->folder()));
            return Outcome(kSqlTimedOut, {std::to_string(kLockTimeoutReason)});
        }
        sqlorest(kQuiescePollMs);
        waited += kQuiescePollMs;
        if (Outcome again = quiesceOnNode(*current, alias, false, false, open); again.failed()) return again;
    }
    return Outcome();
}

Outcome unquiesce(const kvtDatabaseUnquiesceRequest* request) {
    if (!request) return badParameter("request");
    std::optional<LocalDatabase> database;
    if (Outcome found = databaseOf(request->alias, database); found.failed()) return found;
    const int32_t rc = inst::removeQuiesceFile(inst::databaseQuiesceFile(database->folder()));
    return rc ? fromReason(rc) : Outcome();
}

// A state change of a page-store database in the node; for an SQL store
// the check that the alias names one.
Outcome changeState(uint32_t kind, const char* alias, const char* user, const char* password) {
    std::optional<LocalDatabase> database;
    std::optional<inst::InstanceLayout> current;
    if (Outcome found = databaseOf(alias, database, &current); found.failed()) return found;
    if (database->store != StoreKind::Page) return Outcome();
    return databaseStateOnNode(*current, kind, *directoryName(alias), user, password);
}

}  // namespace

}  // namespace kvt::app

using namespace kvt::app;

extern "C" KVT_EXPORT int kvtDatabaseQuiesce(int32_t version, struct kvtDatabaseQuiesceRequest* request,
                                             struct sqlca* ca) {
    if (version != SQLE_API_VERSION) return -1;
    return report(ca, [&] { return quiesce(request); });
}

extern "C" KVT_EXPORT int kvtDatabaseUnquiesce(int32_t version, struct kvtDatabaseUnquiesceRequest* request,
                                               struct sqlca* ca) {
    if (version != SQLE_API_VERSION) return -1;
    return report(ca, [&] { return unquiesce(request); });
}

extern "C" KVT_EXPORT int sqle_activate_db_api(const char* alias, const char* user, const char* password, void*,
                                               struct sqlca* ca) {
    return report(ca, [&] { return changeState(KVT_CHANNEL_ACTIVATE, alias, user, password); });
}

extern "C" KVT_EXPORT int sqle_deactivate_db_api(const char* alias, const char* user, const char* password, void*,
                                                 struct sqlca* ca) {
    return report(ca, [&] { return changeState(KVT_CHANNEL_DEACTIVATE, alias, user, password); });
}

extern "C" KVT_EXPORT int sqlerstd_api(const char* alias, const char* user, const char* password, struct sqlca* ca) {
    return report(ca, [&] { return changeState(KVT_CHANNEL_RESTART, alias, user, password); });
}

extern "C" KVT_EXPORT int sqlestpd(struct sqlca* ca) {
    return report(ca, [] { return Outcome(); });
}
