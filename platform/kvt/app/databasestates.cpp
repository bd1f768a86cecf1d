// The states of a database by its alias, for the SQL stores: quiesce as
// the state file in the database's folder (which the CLI reads at every
// connect), and activation, deactivation and restart as the check that
// the alias names a database of the instance (an SQL store holds nothing
// open between connections and needs no restart).
#include <pwd.h>
#include <string.h>
#include <unistd.h>

#include "kvtexport.h"
#include "quiescefile.h"
#include "recordtext.h"
#include "sqle.h"
#include "storedatabases.h"

namespace kvt::app {

namespace {

Outcome databaseOf(const char* alias, std::optional<LocalDatabase>& database) {
    const std::optional<std::string> name = directoryName(alias);
    if (!name) return Outcome(SQLE_RC_ALIAS_NOT_FOUND, {alias ? std::string(alias, strnlen(alias, 64)) : ""});
    std::optional<inst::InstanceLayout> layout;
    if (int32_t rc = currentLayout(layout)) return Outcome(rc);
    return findLocalDatabase(*layout, *name, database);
}

// The quiescer: the account the calling process runs as.
std::string callerAccount() {
    const passwd* own = getpwuid(geteuid());
    return own ? own->pw_name : "";
}

Outcome quiesce(const kvtDatabaseQuiesceRequest* request) {
    if (!request) return badParameter("request");
    std::optional<LocalDatabase> database;
    if (Outcome found = databaseOf(request->alias, database); found.failed()) return found;
    const inst::QuiesceState state{callerAccount(), ""};
    const int32_t rc = inst::writeQuiesceFile(inst::databaseQuiesceFile(database->folder()), state);
    return rc ? fromReason(rc) : Outcome();
}

Outcome unquiesce(const kvtDatabaseUnquiesceRequest* request) {
    if (!request) return badParameter("request");
    std::optional<LocalDatabase> database;
    if (Outcome found = databaseOf(request->alias, database); found.failed()) return found;
    const int32_t rc = inst::removeQuiesceFile(inst::databaseQuiesceFile(database->folder()));
    return rc ? fromReason(rc) : Outcome();
}

Outcome known(const char* alias) {
    std::optional<LocalDatabase> database;
    return databaseOf(alias, database);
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

extern "C" KVT_EXPORT int sqle_activate_db_api(const char* alias, const char*, const char*, void*, struct sqlca* ca) {
    return report(ca, [&] { return known(alias); });
}

extern "C" KVT_EXPORT int sqle_deactivate_db_api(const char* alias, const char*, const char*, void*,
                                                 struct sqlca* ca) {
    return report(ca, [&] { return known(alias); });
}

extern "C" KVT_EXPORT int sqlerstd_api(const char* alias, const char*, const char*, struct sqlca* ca) {
    return report(ca, [&] { return known(alias); });
}

extern "C" KVT_EXPORT int sqlestpd(struct sqlca* ca) {
    return report(ca, [] { return Outcome(); });
}
