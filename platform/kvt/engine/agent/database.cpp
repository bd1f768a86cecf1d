// A database open in the process for its agents: the page store, the data
// manager, the log with restart, the catalog, and the database's language
// environment from its db.cfg.
#include <cctype>
#include <cstring>
#include <optional>
#include <string>

#include "agentregistry.h"
#include "cfgfile.h"
#include "dirstore.h"
#include "instlayout.h"
#include "kvtcatalog.h"
#include "kvtexport.h"
#include "kvtnumbers.h"
#include "sqlb.h"
#include "sqleagent.h"
#include "sqld.h"
#include "sqlzkrcb.h"

namespace {

constexpr uint32_t kDefaultCodepage = 1208;

uint32_t codepageOf(const std::string& folder) {
    kvt::inst::ConfigBlock block(kvt::inst::ConfigScope::Database);
    uint16_t codepage = 0;
    if (kvt::inst::readConfig(folder + "/db.cfg", kvt::inst::ConfigScope::Database, block) == 0)
        (void)block.getBinary(kvt::inst::SQLF_DBTN_CODEPAGE, &codepage, sizeof codepage);
    return codepage ? codepage : kDefaultCodepage;
}

void copyName(char* to, size_t size, const char* from) {
    size_t i = 0;
    for (; from && from[i] && i + 1 < size; ++i) to[i] = char(std::toupper(static_cast<unsigned char>(from[i])));
    to[i] = '\0';
}

// The utilities' state of the database (the load list, the loads'
// resource table) goes with it.
void endUtilityState(sqle_dbcb* db) {
    using Close = void (*)(sqle_dbcb*);
    const KVT_DATAUTIL_HOOKS* hooks = kvtDatautilHooks();
    if (auto close = reinterpret_cast<Close>(hooks ? hooks->sqluDatabaseClose : nullptr)) close(db);
}

// Closes what is open of the database, last opened first.
int closeParts(sqle_dbcb* db) {
    endUtilityState(db);
    int first = 0;
    auto keep = [&first](int rc) {
        if (rc && !first) first = rc;
    };
    if (db->catalog) keep(kvtCatalogClose(db->catalog));
    if (db->dm) {
        if (const int rc = kvtLogClose(db->dm); rc != SQLP_LOG_NOT_OPEN) keep(rc);
        keep(sqldCloseDatabase(db->dm));
    }
    if (db->globals) keep(kvtStorageClose(db->globals));
    db->catalog = nullptr;
    db->dm = nullptr;
    db->globals = nullptr;
    return first;
}

}  // namespace

extern "C" KVT_EXPORT sqle_instancecb* kvtInstanceBlock(void) {
    static sqle_instancecb block = [] {
        sqle_instancecb b{};
        SQLZ_KRCB* krcb = kvtKrcbOfProcess();
        b.partitioned = krcb->instanceType == SQLZ_INSTANCE_PARTITIONED;
        b.parallelFlags = krcb->intraPartitionSwitch ? 1 : 0;
        b.datalinks = 0;
        b.lastTimeStamp = &krcb->lastTimeStamp;
        b.timeStampLatch = &krcb->timeStampLatch;
        return b;
    }();
    return &block;
}

extern "C" KVT_EXPORT int kvtDatabaseOpen(const char* folder, const char* alias, sqle_instancecb* instance,
                                          sqle_dbcb* db) {
    if (!folder || !db || std::strlen(folder) >= sizeof db->path) return SQLO_CALL_FAILED;
    std::strcpy(db->path, folder);
    copyName(db->alias, sizeof db->alias, alias);
    copyName(db->name, sizeof db->name, alias);
    db->instance = instance ? instance : kvtInstanceBlock();
    db->codepage = codepageOf(folder);
    int rc = kvtStorageOpen(folder, &db->globals);
    if (rc == 0) rc = sqldOpenDatabase(folder, db->globals, &db->dm);
    // Restart opens the log and makes every unit a crash left all or nothing.
    if (rc == 0) rc = kvtRestartDatabase(db->dm, SQLP_REC_MODE_RESTART);
    // Its agents are its connections: closed consistent until the first.
    if (rc == 0) rc = kvtLogTrackConnections(db->dm);
    if (rc == 0) rc = kvtCatalogOpen(db->dm, &db->catalog);
    // The replays that need the tables' descriptors (the block maps').
    if (rc == 0) rc = kvtLogReplayAfterCatalog(db->dm);
    if (rc == 0) rc = sqlvInitNls(&db->nls, db->codepage, nullptr);
    if (rc) (void)closeParts(db);
    return rc;
}

extern "C" KVT_EXPORT int kvtDatabaseAbandon(sqle_dbcb* db) {
    if (!db) return SQLO_CALL_FAILED;
    if (kvt::agent::agentsOfDatabase(db)) return SQLO_SHARING_VIOLATION;
    endUtilityState(db);
    if (db->catalog) (void)kvtCatalogClose(db->catalog);
    if (db->dm) {
        (void)kvtLogAbandon(db->dm);
        (void)sqldCloseDatabase(db->dm);
    }
    if (db->globals) (void)kvtStorageAbandon(db->globals);
    db->catalog = nullptr;
    db->dm = nullptr;
    db->globals = nullptr;
    return 0;
}

extern "C" KVT_EXPORT int kvtDatabaseClose(sqle_dbcb* db) {
    if (!db) return SQLO_CALL_FAILED;
    // Its agents must end first: their steps' ends need the database.
    if (kvt::agent::agentsOfDatabase(db)) return SQLO_SHARING_VIOLATION;
    return closeParts(db);
}
