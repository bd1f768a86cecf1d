// The restore agent's initialisation.
#include "restoreinit.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "kvtnumbers.h"
#include "restorefiles.h"
#include "restorepools.h"
#include "sqlb.h"
#include "sqle.h"
#include "sqleagent.h"
#include "sqlf.h"
#include "sqlocp.h"
#include "sqloinst.h"
#include "sqlotime.h"
#include "sqlr.h"
#include "sqlt.h"
#include "sqlubagt.h"
#include "sqluint.h"

namespace {

constexpr uint32_t kFnInit = 2381, kFnResolve = 2382;
constexpr int32_t kInternal = -2038;
constexpr int32_t kAuditEvent = 39;
constexpr uint32_t kDefaultBufferPages = 1024;
constexpr uint32_t kSeedToken = 1002;

// The arguments are evaluated first, so the sqluSetErr family has been handed the error record
// before the state turns to 2 (failed). Handing the code back lets an error path record, mark and
// return in one expression.
int32_t failed(SQLU_BAGT_CB* agent, int32_t code) {
    agent->state = 2;
    return code;
}

// Copies at most `size` characters of a directory field, cut at the first blank.
void fieldText(char* out, const char* field, size_t size) {
    // The scan stops at a blank, at a null or after `size` characters, so `out` needs size + 1
    // bytes. With size 8, "SAMPLE  " gives n = 6 and the text "SAMPLE"; a field of eight
    // characters without a blank is taken whole.
    size_t n = 0;
    while (n < size && field[n] && field[n] != ' ') ++n;
    std::memcpy(out, field, n);
    out[n] = '\0';
}

// Three sqlcodes count as "no such database"; any other nonzero sqlcode is a directory failure.
// lookUp depends on the split to decide whether the original sqlcode goes into the message.
int32_t directoryCode(int32_t sqlcode) {
    return sqlcode == SQLE_RC_ALIAS_NOT_FOUND || sqlcode == SQLE_RC_DB_DIR_MISSING || sqlcode == 1057
               ? SQLUD_SQLCODE_NOT_FOUND
               : SQLUD_SQLCODE_DIRECTORY;
}

// Serves both directory levels: sqludaInit passes a null path for the system entry and the local
// directory's path for the second search. Each call takes two probe numbers, `probe` and `probe +
// 1`, so 190 also uses 191; callers must leave that gap.
int32_t lookUp(SQLU_BAGT_CB* agent, const char* path, const char* name, sqledinfo& entry, uint32_t probe) {
    uint16_t handle = 0;
    sqledinfo* into = &entry;
    const int32_t sqlcode = sqludGetSysDbEntry(path, &handle, name, &into);
    if (sqlcode == 0) return 0;
    const int32_t code = directoryCode(sqlcode);
    if (code == SQLUD_SQLCODE_NOT_FOUND) return failed(agent, sqluSetErr(kFnInit, probe, probe + 1, &agent->errorRecord, code));
    return failed(agent, sqluSetErrInt(kFnInit, probe, probe + 1, &agent->errorRecord, code, sqlcode));
}

int32_t checkAuthority(SQLU_BAGT_CB* agent) {
    sqlca ca{}, scratch{};
    const int32_t result = sqlex_get_user_authinfo(agent->engineAgent, 0, 1, 1, 65, 0, &ca, &scratch);
    // Only the SQLEX_AUTH_REFUSED bit decides the outcome. The sqlcode in `ca` is looked at
    // afterwards, just to choose which of the two errors is recorded.
    if (!(uint32_t(result) & SQLEX_AUTH_REFUSED)) return 0;
    if (ca.sqlcode == SQLUD_SQLCODE_REFUSED) {
        // The token text in an sqlca is delimited by sqlerrml and need not end in a null, so the
        // string is built with its length.
        const std::string id(ca.sqlerrmc, size_t(ca.sqlerrml));
        return failed(agent, sqluSetErrName(kFnInit, 30, 40, &agent->errorRecord, SQLUD_SQLCODE_REFUSED, id.c_str()));
    }
    return failed(agent, sqluSetErr(kFnInit, 50, 60, &agent->errorRecord, SQLUD_SQLCODE_NO_AUTHORITY));
}

// Turns the request's names into the agent's table space array. With no names, or for restore
// types 5 and 6, the count is 0 and listGiven is left alone, which also keeps readChain from
// enlarging an array that was not made here.
int32_t buildList(SQLU_BAGT_CB* agent, const sqludInitRequest& q) {
    SQLUD_RESTORE_AGENT& r = agent->rst;
    if (!q.tablespaces || q.tablespaceCount == 0 || q.restoreType == 5 || q.restoreType == 6) {
        r.poolCount = 0;
        return 0;
    }
    r.listGiven = 1;
    r.catalogInvolved = 0;
    r.pools = new (std::nothrow) SQLU_POOL_LIST_ENTRY[q.tablespaceCount];
    if (!r.pools) return failed(agent, sqluSetErr(kFnInit, 70, 80, &agent->errorRecord, SQLUD_SQLCODE_NO_MEMORY));
    // The count is set only once the array exists, so a failed allocation does not leave this
    // request's count beside a null pointer.
    r.poolCount = q.tablespaceCount;
    for (uint32_t i = 0; i < q.tablespaceCount; ++i) {
        SQLU_POOL_LIST_ENTRY& e = r.pools[i];
        e = SQLU_POOL_LIST_ENTRY{};
        std::snprintf(e.name, sizeof e.name, "%s", q.tablespaces[i]);
        // The entry starts out unresolved. It keeps SQLUD_NO_POOL when sqludResolvePoolIds has no
        // storage to query or finds no table space of that name.
        e.poolId = int16_t(SQLUD_NO_POOL);
        if (q.translate) {
            sqlca ca{};
            if (const int rc = sqluXlateStringAndCheckLength(e.name, agent->engineAgent, 0, 1, 19, &ca, 0, 0))
                return failed(agent, sqluSetErrZrc(kFnInit, 90, 100, &agent->errorRecord, rc));
        }
        // The call takes the code page by pointer, so it is given a copy and the agent's
        // dbCodepage cannot change through it.
        uint32_t codepage = r.dbCodepage;
        if (sqluUCaseStringWithDBCodep(e.name, 1, r.dbName, &codepage) != 0)
            return failed(agent, sqluSetErr(kFnInit, 110, 120, &agent->errorRecord, kInternal));
        // The comparison is exact, so it has to follow the upper-casing: a request for
        // "syscatspace" sets the flag only because the name has been folded by now.
        if (std::strcmp(e.name, "SYSCATSPACE") == 0) r.catalogInvolved = 1;
    }
    return sqludResolvePoolIds(agent);
}

// Runs after buildList, whose array it may replace. On success a chain file that was found is not
// closed here; sqludFinishRestore later closes or deletes it. The failures below that follow a
// successful read close it themselves.
int32_t readChain(SQLU_BAGT_CB* agent, const sqludInitRequest& q) {
    SQLUD_RESTORE_AGENT& r = agent->rst;
    if (const int32_t code = sqludReadBRIFile(agent)) return failed(agent, code);
    if (!r.found) {
        // No chain file exists yet, so only a request with incremental bits starts a chain; any
        // other restore goes on without one.
        if (q.incrementalBits != 0) r.creating = 1;
        return 0;
    }
    if (r.listGiven) {  // room for the chain's table spaces, added later
        auto* grown = new (std::nothrow) SQLU_POOL_LIST_ENTRY[r.briCount + r.poolCount];
        if (!grown) {
            (void)sqludCloseBRIFile(agent);
            return failed(agent, sqluSetErr(kFnInit, 130, 140, &agent->errorRecord, SQLUD_SQLCODE_NO_MEMORY));
        }
        // The named entries keep their places at the front and the rest are blank. With 3 names
        // and 5 chain entries the array has 8 slots, 0 to 2 copied and 3 to 7 empty, while
        // poolCount stays 3.
        for (uint32_t i = 0; i < r.briCount + r.poolCount; ++i) grown[i] = i < r.poolCount ? r.pools[i] : SQLU_POOL_LIST_ENTRY{};
        delete[] r.pools;
        r.pools = grown;
    }
    // A chain that holds table space 0 involves the catalog even when the request's own list did
    // not name it, so this can set the flag that buildList cleared.
    for (uint32_t i = 0; i < r.briCount; ++i)
        if (r.briEntries[i].poolId == 0) r.catalogInvolved = 1;
    if (q.callerAction == 100 || q.callerAction == 101) {
        (void)sqludCloseBRIFile(agent);
        return failed(agent, sqluSetErr(kFnInit, 150, 160, &agent->errorRecord, SQLUD_SQLCODE_REDIRECT_IN_CHAIN));
    }
    return 0;
}

void audit(SQLU_BAGT_CB* agent) {
    uint32_t result = 0;
    sqlca ca{};
    (void)sqlex_aud_rec_func(0, agent->errorRecord.ca.sqlcode, 0x80000000u, kAuditEvent, nullptr, &result, &ca);
}

}  // namespace

// Matches each listed name against the engine's table spaces and fills in its id and life LSN. A
// name without a match is no error here: its entry stays as it was. Without storage nothing is
// resolved and the answer is 0.
int32_t sqludResolvePoolIds(SQLU_BAGT_CB* agent) {
    SQLUD_RESTORE_AGENT& r = agent->rst;
    if (!r.storage) return 0;
    // One slot for each id from 0 to SQLUD_MAX_POOL_ID, hence the + 1.
    std::vector<SQLB_POOL_INFO> pools(SQLUD_MAX_POOL_ID + 1);
    uint32_t count = 0;
    if (const int rc = sqlbQryPools(r.storage, pools.data(), uint32_t(pools.size()), &count))
        return failed(agent, sqluSetErrZrc(kFnResolve, 10, 20, &agent->errorRecord, rc));
    for (uint32_t i = 0; i < r.poolCount; ++i) {
        SQLU_POOL_LIST_ENTRY& e = r.pools[i];
        for (uint32_t k = 0; k < count; ++k) {
            const SQLB_POOL_INFO& p = pools[k];
            // The pool table is the engine's own: an id outside it is damage,
            // reported as a failed restore rather than the end of the node.
            if (p.poolId > SQLUD_MAX_POOL_ID) {
                (void)sqlt_logerr_str(SQLU_COMPONENT, kFnResolve, 30, "sqlbGetPoolDefFromPtbl: Invalid poolID:", &p.poolId,
                                      sizeof p.poolId, SQLT_LEVEL_SEVERE);
                return failed(agent, sqluSetErrInt(kFnResolve, 40, 50, &agent->errorRecord, kInternal, p.poolId));
            }
            if (std::strncmp(p.name, e.name, sizeof e.name) != 0) continue;
            SQLP_LSN lsn{};
            (void)sqlbGetPoolLifeLSN(r.storage, p.poolId, &lsn);
            uint32_t high = 0;
            uint16_t low = 0;
            sqludLsnParts(lsn.bytes, &high, &low);
            e.poolId = int16_t(p.poolId);
            e.value3 = high;
            // The cast keeps the 16 bits but not the sign: a low part of 0xFFFE becomes -2, so a
            // reader must convert back to unsigned before comparing.
            e.value4 = int16_t(low);
            break;
        }
    }
    return 0;
}

int32_t sqludaInit(SQLU_BAGT_CB* agent, const sqludInitRequest& q) {
    SQLUD_RESTORE_AGENT& r = agent->rst;
    const char* alias = q.dbAlias && *q.dbAlias ? q.dbAlias : q.targetAlias;
    int32_t code = 0;
    // The steps sit in a lambda so that an early return leaves only the lambda, and the audit
    // record after it is written for failures as well as successes.
    auto run = [&]() -> int32_t {
        if (const int rc = sqlogmt(&r.restoreTime)) return failed(agent, sqluSetErrZrc(kFnInit, 10, 20, &agent->errorRecord, rc));
        // From the instance's time stamps, as the backups' are: backups in
        // one second take stamps ahead of the clock, and the restore's
        // history entries must come after the images they restored.
        sqluv_gen_timestamp(nullptr, nullptr, &r.restoreTime);
        std::memcpy(agent->eyecatcher, "SQLURAGT", 8);
        std::memcpy(r.requestEyecatcher, "SQLURACB", 8);
        std::memcpy(r.errorEyecatcher, "SQLURAAC", 8);
        agent->restore.restoreType = q.restoreType;
        agent->restore.incrementalBits = q.incrementalBits;
        agent->callerAction = q.callerAction;
        // The run mode the threads read: the current action changes with each message.
        agent->firstAction = q.callerAction;
        r.restoreFlags = q.restoreFlags;
        if (q.restoreFlags != 0x80)
            if (const int32_t c = checkAuthority(agent)) return c;
        char instance[SQLO_INSTANCE_NAME_SIZE + 8] = {};
        // A longer name is refused because fieldText would silently cut it to 8 characters.
        if (sqlogins(instance) != 0 || std::strlen(instance) > 8)
            return failed(agent, sqluSetErr(kFnInit, 170, 180, &agent->errorRecord, kInternal));
        fieldText(r.instance, instance, 8);
        sqledinfo system{};
        if (const int32_t c = lookUp(agent, nullptr, alias, system, 190)) return c;
        fieldText(r.dbName, system.dbname, 8);
        std::memcpy(r.dbComment, system.comment, 30);
        r.dbCommentCodepage = system.com_codepage;
        sqludLocalDirectoryPath(system, r.localDirPath, sizeof r.localDirPath);
        sqledinfo local{};
        // The second search depends on the first: the system entry turns the alias into the
        // database name and the local directory's path, and the local entry found there supplies
        // localName, the folder name used when no database is attached.
        if (const int32_t c = lookUp(agent, r.localDirPath, r.dbName, local, 200)) return c;
        fieldText(r.localName, local.intname, 8);
        std::memcpy(r.localComment, local.comment, 30);
        r.localCommentCodepage = local.com_codepage;
        // The target's seed (configuration token 1002), which the target
        // check compares with the image's.
        int32_t seed = 0;
        if (const int rc = sqlfGetDbCfg(r.dbName, kSeedToken, &seed, sizeof seed))
            return failed(agent, sqluSetErrInt(kFnInit, 205, 206, &agent->errorRecord, kInternal, rc));
        agent->dbLogValue = seed;
        // The instance keeps no restore buffer size of its own: the default is 4 MB.
        r.bufferPages = q.bufferPages ? q.bufferPages : kDefaultBufferPages;
        if (agent->engineAgent && agent->engineAgent->database) {
            const sqle_dbcb* db = agent->engineAgent->database;
            std::snprintf(agent->dbPath, sizeof agent->dbPath, "%s/", db->path);
            r.storage = db->globals;
            r.dbCodepage = db->codepage;
            // The engine's own code page is its process's: the catalog
            // table space is restored online only when the two agree.
            r.engineCodepage = sqloGetACP();
        } else {
            // Off a database agent: the folder the local entry names on this node.
            char folder[SQLUD_PATH_SIZE] = {};
            // The number is padded to four digits: node 3 with local name SQL00001 gives a path
            // ending in /NODE0003/SQL00001/.
            int node = 0;
            (void)sqloGetEnvNodeNum(&node);
            if (sqloInstancePath(SQLO_THIS_INSTANCE, folder) == 0)
                std::snprintf(agent->dbPath, sizeof agent->dbPath, "%s/NODE%04d/%s/", folder, node, r.localName);
        }
        sqluMediaHeaderFields expected;
        std::snprintf(expected.alias, sizeof expected.alias, "%s", q.sourceAlias ? q.sourceAlias : "");
        (void)sqludToUpper(expected.alias);
        // The database name a vendor library filed the image's objects
        // under: the source alias is all a restore knows of it.
        std::memcpy(expected.database, expected.alias, sizeof expected.database);
        // The copy is cut to the size of the database field and may bring no terminator with it,
        // so the last byte is set explicitly.
        expected.database[sizeof expected.database - 1] = 0;
        std::snprintf(expected.timestamp, sizeof expected.timestamp, "%s", q.timestamp ? q.timestamp : "");
        std::memcpy(expected.instance, r.instance, sizeof expected.instance);
        sqluPutMediaHeader(expected, r.expectedHeader);
        // What each medium's header is judged against: the image's alias and
        // the time stamp the user gave.
        std::memcpy(agent->restore.sourceAlias, expected.alias, sizeof agent->restore.sourceAlias - 1);
        std::memcpy(agent->restore.timestamp, expected.timestamp, sizeof agent->restore.timestamp - 1);
        std::memcpy(agent->identity.alias, expected.alias, sizeof agent->identity.alias - 1);
        // The target name the request gave, which the end's target check
        // compares with the image's alias.
        std::snprintf(agent->restore.targetDbName, sizeof agent->restore.targetDbName, "%s",
                      q.targetAlias && *q.targetAlias ? q.targetAlias : alias ? alias : "");
        (void)sqludToUpper(agent->restore.targetDbName);
        // Pages of 4096 bytes: the default of 1024 gives 4194304. bufferPages must have its
        // default by now, or a request without a size would yield 0.
        r.transferSize = r.bufferPages * 4096;
        // Has to wait until dbName, dbCodepage and storage are set, since the names are folded
        // with the first two and resolved through the third.
        if (const int32_t c = buildList(agent, q)) return c;
        return readChain(agent, q);
    };
    code = run();
    audit(agent);
    return code;
}
