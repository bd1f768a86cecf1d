// The log around a backup and a restore: the log chain identifier and the
// start marker's check, the log writer closed and reopened around the
// install of an image's log control, the log control's state, the recovery
// check of restored pools, the log files an image would bring (none), the
// roll-forward's load copies and status, and sqlcas from engine codes.
#include <cstdio>
#include <cstring>
#include <set>
#include <vector>

#include "cfgfile.h"
#include "instlayout.h"
#include "kvtexport.h"
#include "kvtnumbers.h"
#include "logwriter.h"
#include "safewriter.h"
#include "sqlz.h"
#include "sqleagent.h"
#include "txnlog.h"

namespace {

using kvt::log::Control;

// The control of a database folder: the open log's, else its file's.
int controlOf(const char* databaseFolder, Control& c) {
    if (!databaseFolder) return SQLP_LOG_RECORD_NOT_VALID;
    std::string bytes;
    const std::string path = std::string(databaseFolder) + "/log/SQLOGCTL.LFH";
    if (int rc = kvt::readSmallFile(path.c_str(), 2 * kvt::log::kControlSize, bytes)) return rc;
    return kvt::log::readControl(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &c) ? 0
                                                                                                 : SQLP_LOG_DAMAGED;
}

uint32_t word(const void* bytes, size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, static_cast<const uint8_t*>(bytes) + at, 4);
    return v;  // the marker's words are little-endian, as the control keeps them
}

// Every pool of a database restored for a roll-forward waits for it.
int poolsPending(SQLB_GLOBALS* globals) {
    uint32_t count = 0;
    (void)sqlbQryPools(globals, nullptr, 0, &count);
    std::vector<SQLB_POOL_INFO> pools(count);
    if (int rc = sqlbQryPools(globals, pools.data(), count, &count)) return rc;
    std::vector<SQLB_STATE_ENTRY> items(count);
    for (uint32_t i = 0; i < count; ++i) {
        items[i].poolId = pools[i].poolId;
        items[i].setStates = SQLB_POOL_ROLLFORWARD_PENDING;
        items[i].operation = SQLB_STATE_FORCE;
    }
    return items.empty() ? 0 : sqlbTestSetDatapoolState(globals, items.data(), count);
}

}  // namespace

using namespace kvt::txn;

extern "C" KVT_EXPORT int sqlpGetCId(struct sqle_agent_privatecb* agent, uint32_t* chain) {
    LogDatabase* ldb = logOfAgent(agent);
    if (!ldb) return SQLP_LOG_NOT_OPEN;
    if (!chain) return SQLP_LOG_RECORD_NOT_VALID;
    *chain = ldb->log->control().marker[2];
    return 0;
}

extern "C" KVT_EXPORT int sqlpGetStartMarker(struct sqle_agent_privatecb* agent, void* marker) {
    LogDatabase* ldb = logOfAgent(agent);
    if (!ldb) return SQLP_LOG_NOT_OPEN;
    if (!marker) return SQLP_LOG_RECORD_NOT_VALID;
    std::memcpy(marker, ldb->log->control().marker, 12);
    return 0;
}

extern "C" KVT_EXPORT int sqlpValidateBackupCid(const char* databaseFolder, uint32_t, const void* marker) {
    if (!marker) return SQLP_LOG_RECORD_NOT_VALID;
    Control c;
    if (int rc = controlOf(databaseFolder, c)) return rc;
    // The database's creation time and its chain: an image of another
    // database, or of another chain of this one, is not this log's.
    return word(marker, 0) == c.marker[0] && word(marker, 4) == c.marker[1] && word(marker, 8) == c.marker[2]
               ? 0
               : SQLP_CHAIN_NOT_VALID;
}

extern "C" KVT_EXPORT int sqlpResetBackupPending(struct sqle_agent_privatecb* agent) {
    SQLD_DATABASE* db = agent ? kvt::dm::databaseOf(agent) : nullptr;
    if (!db) return SQLP_LOG_NOT_OPEN;
    using namespace kvt::inst;
    return updateConfig(db->folder + "/" + kDbCfgFile, ConfigScope::Database, [](ConfigBlock& block) {
        uint16_t flags = 0;
        if (int32_t rc = block.getBinary(SQLF_DBTN_DB_STATUS_FLAGS, &flags, sizeof flags)) return rc;
        flags &= uint16_t(~SQLF_DB_STATUS_BACKUP_PENDING);
        return block.setBinary(SQLF_DBTN_DB_STATUS_FLAGS, &flags, sizeof flags, true);
    });
}

extern "C" KVT_EXPORT int sqlpSplitImageStandby(struct sqle_agent_privatecb*) { return 0; }

extern "C" KVT_EXPORT int sqlpEndDPSbyRestore(struct sqle_agent_privatecb* agent) {
    SQLD_DATABASE* db = agent ? kvt::dm::databaseOf(agent) : nullptr;
    if (!db) return SQLP_LOG_NOT_OPEN;
    // The control is not written: the image's replaces it next (sqlprlfh),
    // and until then the database is marked as being restored, so nothing
    // reads the close's state; a restore run again installs it as well.
    return logOf(db) ? kvt::log::closeLog(db, false) : 0;
}

extern "C" KVT_EXPORT int sqlpRestartDPSbyRestore(struct sqle_agent_privatecb* agent, uint32_t checkFlags) {
    SQLD_DATABASE* db = agent ? kvt::dm::databaseOf(agent) : nullptr;
    if (!db) return SQLP_LOG_NOT_OPEN;
    const bool pending = !(checkFlags & SQLP_RESTORE_CHECK_NO_ROLLFORWARD) && kvt::log::retainsLogFiles(db->folder);
    // Opened at the installed control's position (pending: at the end of
    // the log's files, the state written with the open's control; a crash
    // before it leaves the database marked as being restored, and a restore
    // run again installs it all); restart makes the current log file when
    // the folder lacks it.
    if (int rc = pending ? kvt::log::openLogInState(db, SQLP_DB_STATE_ROLLFORWARD_PENDING) : kvtLogOpen(db)) return rc;
    return pending ? poolsPending(db->globals) : 0;
}

extern "C" KVT_EXPORT int kvtLogEndRestoreClosed(const char* databaseFolder, SQLB_GLOBALS* globals,
                                                 uint32_t checkFlags) {
    if (!databaseFolder || !globals) return SQLP_LOG_RECORD_NOT_VALID;
    if ((checkFlags & SQLP_RESTORE_CHECK_NO_ROLLFORWARD) || !kvt::log::retainsLogFiles(databaseFolder)) return 0;
    if (int rc = sqlpSetDbState(databaseFolder, SQLP_DB_STATE_ROLLFORWARD_PENDING)) return rc;
    return poolsPending(globals);
}

extern "C" KVT_EXPORT int sqlpglhu(const char* databaseFolder, uint32_t function, uint32_t* flags) {
    Control c;
    if (int rc = controlOf(databaseFolder, c)) return rc;
    if (flags) *flags = c.flags;
    if (function == SQLP_GLHU_UPDATE) return sqlpSetDbState(databaseFolder, c.backupPending);
    return function == SQLP_GLHU_READ ? 0 : SQLP_LOG_RECORD_NOT_VALID;
}

extern "C" KVT_EXPORT int sqlpgrml(const char*, const char*, uint32_t, uint32_t, char*, uint32_t, uint32_t,
                                   const char*) {
    return 0;  // an image carries no log files: there is nothing to retrieve
}

extern "C" KVT_EXPORT int sqlpRemoveRetrievedLogFiles(const char*, uint32_t, uint32_t) {
    return 0;  // nothing was retrieved, so nothing is removed
}

extern "C" KVT_EXPORT int sqlpMigrate(uint32_t kind, const void* header, uint32_t, const char*) {
    if (kind != SQLP_MIGRATE_RESTORE || !header) return SQLP_LOG_RECORD_NOT_VALID;
    Control c;
    return kvt::log::decodeControl(static_cast<const uint8_t*>(header), &c) ? 0 : SQLP_LOG_DAMAGED;
}

extern "C" KVT_EXPORT int sqlpMirrorlogpathFromV6V7LFH(const void* header, void* configuration) {
    return header && configuration ? 0 : SQLP_LOG_RECORD_NOT_VALID;  // no mirror log path to carry
}

extern "C" KVT_EXPORT int sqlprchk(const char* databaseFolder, uint32_t, SQLB_GLOBALS* globals) {
    Control c;
    if (int rc = controlOf(databaseFolder, c)) return rc;
    if (!globals) return 0;
    const std::set<uint32_t> files = kvt::log::logFileNumbers(std::string(databaseFolder) + "/log");
    const uint64_t fileBytes = uint64_t(c.fileSize) * kvt::log::kPageData;
    uint32_t count = 0;
    sqlbQryPools(globals, nullptr, 0, &count);
    std::vector<SQLB_POOL_INFO> pools(count);
    sqlbQryPools(globals, pools.data(), count, &count);
    for (const SQLB_POOL_INFO& p : pools) {
        SQLP_LSN lsn{};
        if (sqlbGetPoolRecoveryLSN(globals, p.poolId, &lsn) != 0) continue;
        // Before the log's head every change is on the pool's pages: no log
        // is needed. From the head on, the file holding it must be there.
        const uint64_t position = kvt::log::positionOfLsn(kvt::log::lsnValue(lsn));
        if (position < c.headPosition) continue;
        if (!files.count(uint32_t(position / fileBytes))) return SQLP_LOG_GAP;
    }
    return 0;
}

extern "C" KVT_EXPORT int sqlprLoadCopy(struct sqle_agent_privatecb* agent, void* lrscb, void* recoveryInfo,
                                        struct sqlca* ca) {
    const KVT_DATAUTIL_HOOKS* hooks = kvtDatautilHooks();
    using LoadCopy = int (*)(uint16_t, struct sqle_agent_privatecb*, void*, void*, struct sqlca*);
    auto copy = hooks ? reinterpret_cast<LoadCopy>(hooks->sqludcpy) : nullptr;
    if (!copy) {
        if (ca) sqlzerdm(agent, ca, "sqlprLoadCopy", SQLO_CALL_FAILED);
        return SQLO_CALL_FAILED;
    }
    // The caller action is the load-copy state: start, or what the
    // rollforward asks of a restore that waits for its caller.
    const auto* state = static_cast<const SQLP_LRSCB*>(lrscb);
    const uint16_t action = state && state->loadCopyState ? uint16_t(state->loadCopyState) : SQLP_LOAD_COPY_START;
    return copy(action, agent, lrscb, recoveryInfo, ca);
}

extern "C" KVT_EXPORT int sqlpMapRc(struct sqle_agent_privatecb* agent, int32_t code, const char* probe,
                                    struct sqlca* ca) {
    if (!ca) return SQLP_LOG_RECORD_NOT_VALID;
    sqlzerdm(agent, ca, probe ? probe : "", code);
    return ca->sqlcode;
}

extern "C" KVT_EXPORT int sqlpngsca(struct sqle_agent_privatecb* agent, int32_t code, const char* probe,
                                    struct sqlca* ca) {
    if (!ca) return SQLP_LOG_RECORD_NOT_VALID;
    std::memset(ca, 0, sizeof *ca);
    std::memcpy(ca->sqlcaid, "SQLCA   ", 8);
    ca->sqlcabc = sizeof *ca;
    return sqlpMapRc(agent, code, probe, ca);
}

extern "C" KVT_EXPORT int sqlpRfwdQuery(struct sqle_agent_privatecb* agent, uint32_t, const char*, const char*,
                                        uint32_t, void*, struct sqlca* ca) {
    // The thin roll-forward keeps no state between its calls: nothing is
    // pending, which the status gives as success.
    if (ca) std::memset(ca, 0, sizeof *ca);
    return logOfAgent(agent) ? 0 : SQLP_LOG_NOT_OPEN;
}
